#ifndef CORVA__MACROS_H_
#define CORVA__MACROS_H_

/* Lets the compiler check a printf-style format against its arguments. */
#if defined(__GNUC__) || defined(__clang__)
#define CORVA_PRINTF_ATTRIBUTE(format_index, first_argument_index) \
  __attribute__((format(printf, format_index, first_argument_index)))
#else
#define CORVA_PRINTF_ATTRIBUTE(format_index, first_argument_index)
#endif

/* Makes the compiler warn when a caller ignores the result: for results whose
 * loss loses data (a false that reports lost input, a record that replaces the
 * argument). */
#if defined(__GNUC__) || defined(__clang__)
#define CORVA_WARN_UNUSED __attribute__((warn_unused_result))
#else
#define CORVA_WARN_UNUSED
#endif

#endif /* CORVA__MACROS_H_ */
