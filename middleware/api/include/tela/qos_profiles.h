#ifndef TELA__QOS_PROFILES_H_
#define TELA__QOS_PROFILES_H_

#include "tela/qos_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The predefined profiles. Every one keeps the last samples, is volatile, has
 * unspecified (0 s 0 ns) deadline, lifespan and lease duration, the system's
 * default liveliness and the naming conventions applied. */

/* Depth 10, reliable. */
extern const tela_qos_profile_t tela_qos_profile_default;
/* Depth 5, best effort. */
extern const tela_qos_profile_t tela_qos_profile_sensor_data;
/* Depth 10, reliable. */
extern const tela_qos_profile_t tela_qos_profile_services_default;
/* Depth 1000, reliable. */
extern const tela_qos_profile_t tela_qos_profile_parameters;
/* Depth 1000, reliable. */
extern const tela_qos_profile_t tela_qos_profile_parameter_events;

#ifdef __cplusplus
}
#endif

#endif /* TELA__QOS_PROFILES_H_ */
