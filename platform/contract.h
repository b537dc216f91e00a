// Contract checks: misuse of the runtime that would otherwise go on silently (a scene swapped under
// a running frame, a null handle followed, the object tree changed under a walk) stops a debug
// build at once with a message that says what was broken and where. Release builds check nothing.
#pragma once

namespace mp {

/// Whether this build checks contracts (debug builds do).
#ifdef NDEBUG
inline constexpr bool kContractsChecked = false;
#else
inline constexpr bool kContractsChecked = true;
#endif

namespace detail {
/// Prints "contract broken: WHAT (FILE:LINE)" to stderr and aborts.
[[noreturn]] void contractBroken(const char* what, const char* file, int line);
}  // namespace detail

}  // namespace mp

#ifdef NDEBUG
#define MP_EXPECTS(cond, what) ((void)0)
#else
#define MP_EXPECTS(cond, what) ((cond) ? (void)0 : ::mp::detail::contractBroken(what, __FILE__, __LINE__))
#endif
