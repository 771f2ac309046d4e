// How the C++ runtime's own failures end the launcher. Nothing in the launcher catches an
// exception, so a failure the runtime would throw (a string grown past its maximum, an empty
// std::function called) can only end in std::terminate and abort. These definitions, linked
// into the executable itself, take the place of the runtime's: they abort at once, which is the
// same end, without the exception classes, their strings and the demangler of the runtime's
// default terminate handler, which prints to a standard error stream a GUI program does not
// have. Together those would be a third of the launcher's code.
#include <bits/functexcept.h>
#include <bits/std_function.h>

#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
}  // namespace std
