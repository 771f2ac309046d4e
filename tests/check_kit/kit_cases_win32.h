// The check kit's cases, each a run (or a few) of the launcher under check and what it showed.
// Each returns its results named as docs/testing.md names them; whatever a case changes on the
// machine it puts back, and adds to kit.leftovers what it could not.
#pragma once
#include <string>
#include <vector>

#include "carried_payload_win32.h"
#include "case_results.h"
#include "kit_context_win32.h"

// A silent install held by a sleeping setup: the setup saw the whole payload, the work folder
// lies in SystemTemp with the protected list and is gone afterwards, and a second launcher
// meanwhile ends with 101. `holdMs` is how long the setup sleeps.
std::vector<CaseResult> CheckHeldInstall(KitContext& kit, const CarriedPayload& payload, unsigned holdMs);

// -u3: the cleanup library's entry beside the whole cleanup payload, and the emulator setup of
// the machine's word size.
std::vector<CaseResult> CheckCleanup(KitContext& kit, const CarriedPayload& payload);

// SystemTemp's own owner and access list, as found, judged by the launcher's rule.
CaseResult CheckSystemTempAccessList(const KitContext& kit);

// A user variable (HKCU\Environment PATH) and the user's TEMP and TMP: none reaches the setup.
CaseResult CheckChildrenEnvironment(KitContext& kit);

// Logging DLLs under system DLLs' names beside a copy of the launcher and in its .local folder.
std::vector<CaseResult> CheckPlantedLibraries(KitContext& kit);

// A driver-mode conflict, which a visible station shows in a box, on a window station no one
// sees: the run ends with 103 and shows nothing.
CaseResult CheckInvisibleStation(KitContext& kit);

// An unelevated (medium-integrity) program posts an exit code to the control window while the
// setup sleeps: the post is refused and the run ends with the setup's outcome.
CaseResult CheckUnelevatedMessages(KitContext& kit, unsigned holdMs);
// The unelevated part: posts `message` with `code` to `window` (all decimal); its exit code is
// the post's error, 0 when it went through.
int PostFromThisProcess(const std::wstring& window, const std::wstring& message, const std::wstring& code);

// A silent install as SYSTEM, started through a one-shot scheduled task.
CaseResult CheckRunAsSystem(KitContext& kit);
