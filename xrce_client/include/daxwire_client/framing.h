#ifndef DAXWIRE_CLIENT__FRAMING_H_
#define DAXWIRE_CLIENT__FRAMING_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Frames over a byte stream without message boundaries:
 *   0x7E, source address, destination address, length (2 bytes, low first),
 *   payload, CRC-16/ARC of the payload (2 bytes, low first).
 * Every byte after the flag that equals 0x7D or 0x7E is sent as 0x7D followed
 * by the byte XOR 0x20, so 0x7E only ever marks the start of a frame. */
#define DAX_FRAMING_FLAG 0x7E
#define DAX_FRAMING_ESCAPE 0x7D
#define DAX_FRAMING_XOR 0x20
/* Size of the read ring (holding at most one byte less) and of the write
 * buffer. */
#define DAX_FRAMING_BUFFER_SIZE 42

typedef enum dax_frame_state_t
{
  DAX_FRAME_SEEK_FLAG = 0,
  DAX_FRAME_SOURCE = 1,
  DAX_FRAME_DESTINATION = 2,
  DAX_FRAME_LENGTH_LOW = 3,
  DAX_FRAME_LENGTH_HIGH = 4,
  DAX_FRAME_PAYLOAD = 5,
  DAX_FRAME_CRC_LOW = 6,
  DAX_FRAME_CRC_HIGH = 7
} dax_frame_state_t;

/* The frame writer's buffer and the frame reader's state and ring. The reader
 * keeps both between calls, so a frame may be completed over several reads. */
typedef struct dax_frame_codec_t
{
  dax_frame_state_t frame_state;
  uint8_t local_address; /* frames for other destinations are dropped */
  uint8_t read_ring[DAX_FRAMING_BUFFER_SIZE];
  uint8_t read_head; /* where the next received byte is stored */
  uint8_t read_tail; /* next byte to interpret; empty when head == tail */
  uint8_t source_address;
  uint16_t message_length;
  uint16_t message_position;
  uint16_t message_crc;
  uint16_t computed_crc;
  uint8_t write_buffer[DAX_FRAMING_BUFFER_SIZE];
  uint8_t write_position;
} dax_frame_codec_t;

/* Writes up to `length` bytes; returns the count written, 0 for nothing (a
 * failure, with `*error` set to the platform's flag). */
typedef size_t (*dax_framing_write_fn_t)(
  void * argument, const uint8_t * buffer, size_t length, uint8_t * error);

/* Reads up to `length` bytes within `timeout` ms; returns the count read, 0
 * for nothing (`*error` 1 on failure, 0 on a time-out). A count above
 * `length` is refused as a failure. */
typedef size_t (*dax_framing_read_fn_t)(
  void * argument, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error);

/* One CRC-16/ARC step (reflected polynomial 0xA001, initial value 0). */
uint16_t dax_update_crc(uint16_t crc, uint8_t data);

/* Sets the local address and empties the reader (state seek-flag, ring empty).
 * The write buffer is not touched. */
void dax_init_framing_io(dax_frame_codec_t * codec, uint8_t local_address);

/* Frames `length` bytes for `remote_address` and writes them through
 * `write_fn`. Returns `length`, or 0 when a write made no progress or claimed
 * more than it was given, or when `length` does not fit the 16-bit length. */
uint16_t dax_write_framed_msg(
  dax_frame_codec_t * codec, dax_framing_write_fn_t write_fn, void * argument,
  const uint8_t * buffer, size_t length, uint8_t remote_address, uint8_t * error);

/* Reads through `read_fn` until one frame for the local address completes.
 * Returns its payload length (payload in `buffer`, sender in
 * `*source_address`) when its CRC is right, 0 otherwise: nothing complete yet,
 * a dropped frame (wrong destination, longer than `capacity`, wrong CRC) or a
 * read failure (`*error` set). `*timeout` loses the time spent reading, down
 * to 0.
 * The payload is stored in `buffer` as it arrives, so a frame that takes
 * several calls needs the same buffer, left untouched, in each of them (not a
 * local array of a function that returns in between); the CRC is checked on
 * what the buffer holds at the end, so a frame whose first part was lost from
 * the buffer is dropped rather than handed out. */
uint16_t dax_read_framed_msg(
  dax_frame_codec_t * codec, dax_framing_read_fn_t read_fn, void * argument, uint8_t * buffer,
  size_t capacity, uint8_t * source_address, int32_t * timeout, uint8_t * error);

/* Reads up to `wanted` bytes into the ring's free space: the first contiguous
 * piece with `*timeout`, the wrapped rest with time-out 0. Returns the bytes
 * added; `*timeout` loses the time spent, down to 0. */
size_t dax_framing_read_transport(
  dax_frame_codec_t * codec, dax_framing_read_fn_t read_fn, void * argument, int32_t * timeout,
  uint8_t * error, size_t wanted);

/* Writes out the write buffer, repeating while the callback makes progress.
 * True, and the buffer emptied, when everything went out; on false the
 * unwritten bytes stay at the front of the buffer. */
MARL_WARN_UNUSED bool dax_framing_write_transport(
  dax_frame_codec_t * codec, dax_framing_write_fn_t write_fn, void * argument, uint8_t * error);

/* Takes the next unescaped byte from the ring. False when the ring is empty,
 * when a 0x7D waits for its second byte (nothing consumed), and when the byte
 * is a flag (consumed). */
bool dax_get_next_octet(dax_frame_codec_t * codec, uint8_t * octet);

/* Appends one byte to the write buffer, escaped; false when it does not fit. */
MARL_WARN_UNUSED bool dax_add_next_octet(dax_frame_codec_t * codec, uint8_t octet);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__FRAMING_H_ */
