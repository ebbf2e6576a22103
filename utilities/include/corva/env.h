#ifndef CORVA__ENV_H_
#define CORVA__ENV_H_

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads an environment variable. Returns null on success, with *env_value
 * pointing at the value, or at "" when the variable is not set (the text
 * belongs to the environment). Returns an error text for a null argument. */
const char * corva_get_env(const char * env_name, const char ** env_value);

/* Sets (overwriting) the variable, or removes it for a null value. False for a
 * null name or when the platform refuses. */
bool corva_set_env(const char * env_name, const char * env_value);

/* The value of "HOME", or null when it is unset or empty. */
const char * corva_get_home_dir(void);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__ENV_H_ */
