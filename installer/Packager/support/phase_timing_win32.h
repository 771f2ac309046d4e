// Phase figures for the benchmark.
#pragma once
// Compiled in only with the build option LAUNCHER_PHASE_TIMING (off by default), so the product
// carries none of it: without it every call here is empty. With it, the run appends one line
// "startup=<ms> checks=<ms> ... total=<ms>" to the file named by the environment variable
// LAUNCHER_PHASE_TIMES, when that is set. Timing never alters a step.

#if defined(LAUNCHER_PHASE_TIMING) && LAUNCHER_PHASE_TIMING

// At the entry point: the time since the process was created counts as "startup".
void StartPhaseTiming();
// The phase called `name` ends now; it began where the previous one ended.
void MarkPhase(const char* name);
// Appends the figures to the file named by LAUNCHER_PHASE_TIMES, if set.
void WritePhaseTimes();

#else

inline void StartPhaseTiming() {}
inline void MarkPhase(const char*) {}
inline void WritePhaseTimes() {}

#endif
