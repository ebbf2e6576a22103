#ifndef CORVA__MACROS_H_
#define CORVA__MACROS_H_

/* Lets the compiler check a printf-style format against its arguments. */
#if defined(__GNUC__) || defined(__clang__)
#define CORVA_PRINTF_ATTRIBUTE(format_index, first_argument_index) \
  __attribute__((format(printf, format_index, first_argument_index)))
#else
#define CORVA_PRINTF_ATTRIBUTE(format_index, first_argument_index)
#endif

#endif /* CORVA__MACROS_H_ */
