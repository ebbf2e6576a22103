#ifndef CORVA__CMDLINE_PARSER_H_
#define CORVA__CMDLINE_PARSER_H_

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Arguments are the range [begin, end) of text pointers, e.g. argv + 1 and
 * argv + argc. */

/* True when an argument equals the option. */
bool corva_cli_option_exist(char ** begin, char ** end, const char * option);

/* The argument after the first argument that starts with the option text, or
 * null when none starts with it or that argument is the last one. */
char * corva_cli_get_option(char ** begin, char ** end, const char * option);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__CMDLINE_PARSER_H_ */
