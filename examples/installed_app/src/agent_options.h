#ifndef MY_ROBOT__AGENT_OPTIONS_H_
#define MY_ROBOT__AGENT_OPTIONS_H_

/* The command line that reading_talker and reading_listener share, and the
 * printing of the session keeper's notices:
 *
 *   <program> [-a ADDRESS] [-p PORT]
 *
 * The agent's address (IPv4 or a host name) and UDP port, 127.0.0.1 and 8888
 * by default. */

#include <stdbool.h>

#include "nexa_keeper/keeper.h"

/* Fills the keeper's options from the command line (the texts stay in argv)
 * with the notices printed on standard error under the program's name;
 * prints the usage and returns false for a command line it cannot use. */
bool read_agent_options(int argc, char ** argv, nexa_keeper_options_t * options);

#endif /* MY_ROBOT__AGENT_OPTIONS_H_ */
