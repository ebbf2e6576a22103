#ifndef DAXWIRE_CLIENT__CUSTOM_TRANSPORT_H_
#define DAXWIRE_CLIENT__CUSTOM_TRANSPORT_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "daxwire_client/framing.h"
#include "daxwire_client/link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dax_custom_transport_t dax_custom_transport_t;

typedef bool (*dax_custom_open_fn_t)(dax_custom_transport_t * transport);
typedef bool (*dax_custom_close_fn_t)(dax_custom_transport_t * transport);
/* Returns the bytes written, 0 on failure with `*error` set. */
typedef size_t (*dax_custom_write_fn_t)(
  dax_custom_transport_t * transport, const uint8_t * buffer, size_t length, uint8_t * error);
/* Returns the bytes read within `timeout` ms, at most `length`; 0 for none.
 * A count above `length` is taken as a failure. */
typedef size_t (*dax_custom_read_fn_t)(
  dax_custom_transport_t * transport, uint8_t * buffer, size_t length, int32_t timeout,
  uint8_t * error);

/* A transport over the application's own channel. With framing, messages
 * travel as frames between addresses 0 and 0 over a byte stream; without,
 * each write is one whole message and each read result is one message. */
struct dax_custom_transport_t
{
  uint8_t buffer[DAX_TRANSPORT_MTU];
  bool framing;
  dax_frame_codec_t framing_io;
  dax_custom_open_fn_t open;
  dax_custom_close_fn_t close;
  dax_custom_write_fn_t write;
  dax_custom_read_fn_t read;
  dax_link_t comm;
  void * args; /* the application's argument, given at init */
};

void dax_set_custom_transport_callbacks(
  dax_custom_transport_t * transport, bool framing, dax_custom_open_fn_t open,
  dax_custom_close_fn_t close, dax_custom_write_fn_t write, dax_custom_read_fn_t read);

/* False, without calling open, when any of the four callbacks is missing;
 * false when open fails. Otherwise fills `transport->comm`. */
bool dax_init_custom_transport(dax_custom_transport_t * transport, void * args);

/* Returns the application's close result. */
bool dax_close_custom_transport(dax_custom_transport_t * transport);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__CUSTOM_TRANSPORT_H_ */
