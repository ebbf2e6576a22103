/* Compiled as C: proves that the clock and timer headers are valid C and that
 * a C application can drive a simulated clock, its jump callbacks and a timer
 * on it. */
#include <stdio.h>

#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/time.h"
#include "nex/timer.h"

#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

/* The callback is registered with NULL user data, so its results come back through these
   file-level variables. */
static int jumps_seen = 0;
static corva_time_point_value_t last_delta = 0;

/* Skipping the calls made before a jump counts each jump once, and the recorded delta is the one
   from after the change. */
static void on_jump(const nex_time_jump_t * jump, bool before_jump, void * user_data)
{
  (void)user_data;
  if (!before_jump) {
    ++jumps_seen;
    last_delta = jump->delta;
  }
}

static int timer_calls = 0;
static int64_t last_since = 0;

static void on_timer(nex_timer_t * timer, int64_t time_since_last_call)
{
  (void)timer;
  ++timer_calls;
  last_since = time_since_last_call;
}

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();

  nex_clock_t clock;
  CHECK(nex_zal_clock_init(&clock, &allocator) == NEX_RET_OK);
  nex_jump_threshold_t threshold = {true, 1, -1};
  CHECK(nex_clock_add_jump_callback(&clock, threshold, on_jump, NULL) == NEX_RET_OK);
  /* The same function with the same user data cannot be registered twice. The refused attempt
     leaves one registration, so each jump below raises the count by one. */
  CHECK(nex_clock_add_jump_callback(&clock, threshold, on_jump, NULL) == NEX_RET_ERROR);
  /* A value set while the override is off is stored but reported to nobody. */
  CHECK(nex_set_zal_time_override(&clock, 100) == NEX_RET_OK);
  CHECK(jumps_seen == 0);
  /* Turning the override on is reported as a jump in its own right, with a delta of 0, although
     the stored time was already 100. */
  CHECK(nex_enable_zal_time_override(&clock) == NEX_RET_OK);
  CHECK(jumps_seen == 1 && last_delta == 0);
  /* With the override active, a new value moves the clock at once: 350 - 100 = 250. */
  CHECK(nex_set_zal_time_override(&clock, 350) == NEX_RET_OK);
  CHECK(jumps_seen == 2 && last_delta == 250);

  corva_time_point_value_t now = 0;
  CHECK(nex_clock_get_now(&clock, &now) == NEX_RET_OK && now == 350);
  CHECK(nex_clock_time_started(&clock));
  /* Removal finds the registration by the same function and user data pair that added it. */
  CHECK(nex_clock_remove_jump_callback(&clock, on_jump, NULL) == NEX_RET_OK);
  CHECK(nex_zal_clock_fini(&clock) == NEX_RET_OK);

  nex_time_point_t start = {100, NEX_CLOCK_TYPE_SYSTEM_TIME};
  nex_time_point_t finish = {350, NEX_CLOCK_TYPE_STEADY_TIME};
  corva_time_point_value_t delta = 0;
  /* Times from different clock types are not comparable, so the call fails whatever the values
     are. Once the types agree, the result is finish minus start, 350 - 100 = 250. */
  CHECK(nex_difference_times(&start, &finish, &delta) == NEX_RET_ERROR);
  finish.clock_type = NEX_CLOCK_TYPE_SYSTEM_TIME;
  CHECK(nex_difference_times(&start, &finish, &delta) == NEX_RET_OK && delta == 250);

  /* A timer on a simulated clock, in a context over the stand-in middleware. */
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  CHECK(nex_init_options_init(&options, allocator) == NEX_RET_OK);
  nex_context_t context = nex_get_zero_initialized_context();
  CHECK(nex_init(0, NULL, &options, &context) == NEX_RET_OK);
  /* The options can be finalised as soon as the context is initialised; the context stays in use
     long after this. */
  CHECK(nex_init_options_fini(&options) == NEX_RET_OK);
  CHECK(nex_zal_clock_init(&clock, &allocator) == NEX_RET_OK);
  /* No value has been set on this new clock, so it stands at 0 and the timer's first period is
     counted from there. */
  CHECK(nex_enable_zal_time_override(&clock) == NEX_RET_OK);
  nex_timer_t timer = nex_get_zero_initialized_timer();
  CHECK(nex_timer_init(&timer, &clock, &context, 100, on_timer, allocator) == NEX_RET_OK);
  CHECK(nex_timer_get_guard_condition(&timer) != NULL);
  CHECK(nex_set_zal_time_override(&clock, 350) == NEX_RET_OK);
  bool ready = false;
  CHECK(nex_timer_is_ready(&timer, &ready) == NEX_RET_OK && ready);
  /* The periods ending at 100, 200 and 300 have all passed, yet one call runs the callback once,
     and it receives the whole 350 since creation. */
  CHECK(nex_timer_call(&timer) == NEX_RET_OK);
  CHECK(timer_calls == 1 && last_since == 350);
  int64_t until = 0;
  /* The next call stays on the grid of 100 and falls at 400, so 50 remain. Counting a full period
     from the late call would have given 100. */
  CHECK(nex_timer_get_time_until_next_call(&timer, &until) == NEX_RET_OK && until == 50);
  CHECK(nex_timer_cancel(&timer) == NEX_RET_OK);
  /* Cancelling keeps the timer object: a call is refused with its own code, and the timer must
     still be finalised. */
  CHECK(nex_timer_call(&timer) == NEX_RET_TIMER_CANCELED);
  /* Teardown runs in reverse order of creation, because the timer was built on both the clock and
     the context. */
  CHECK(nex_timer_fini(&timer) == NEX_RET_OK);
  CHECK(nex_zal_clock_fini(&clock) == NEX_RET_OK);
  CHECK(nex_shutdown(&context) == NEX_RET_OK);
  CHECK(nex_context_fini(&context) == NEX_RET_OK);

  puts("nex clock C API: ok");
  return 0;
}
