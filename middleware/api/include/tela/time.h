#ifndef TELA__TIME_H_
#define TELA__TIME_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A point in time: signed nanoseconds. */
typedef int64_t tela_time_point_value_t;

/* A duration. Not necessarily normalised: nsec may exceed one second. */
typedef struct tela_time_s
{
  uint64_t sec;
  uint64_t nsec;
} tela_time_t;

/* The infinite duration is the largest signed 64-bit count of nanoseconds. */
#define TELA_DURATION_INFINITE_SEC 9223372036ULL
#define TELA_DURATION_INFINITE_NSEC 854775807ULL
/* Initialisers of a tela_time_t. */
#define TELA_DURATION_INFINITE {TELA_DURATION_INFINITE_SEC, TELA_DURATION_INFINITE_NSEC}
#define TELA_DURATION_UNSPECIFIED {0ULL, 0ULL}

/* sec * 10^9 + nsec, saturated at INT64_MAX. */
int64_t tela_time_total_nsec(const tela_time_t time);

/* Whether the two durations have the same (saturated) total. */
bool tela_time_equal(const tela_time_t left, const tela_time_t right);

/* A negative count gives the infinite duration. */
tela_time_t tela_time_from_nsec(const int64_t nanoseconds);

/* The same duration with nsec below one second; a duration beyond the signed
 * 64-bit range of nanoseconds becomes the infinite duration. */
tela_time_t tela_time_normalize(const tela_time_t time);

#ifdef __cplusplus
}
#endif

#endif /* TELA__TIME_H_ */
