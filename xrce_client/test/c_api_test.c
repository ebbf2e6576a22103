/* The public headers of daxwire_client are valid C; records, headers and
 * identifiers used from a C program. */

#include <stdio.h>
#include <string.h>

/* Every public header of the deliverable, to prove each is valid C. */
#include "daxwire_client/custom_transport.h"
#include "daxwire_client/discovery.h"
#include "daxwire_client/entities.h"
#include "daxwire_client/framing.h"
#include "daxwire_client/link.h"
#include "daxwire_client/ping.h"
#include "daxwire_client/read_access.h"
#include "daxwire_client/serial_transport.h"
#include "daxwire_client/session.h"
#include "daxwire_client/stream.h"
#include "daxwire_client/tcp_transport.h"
#include "daxwire_client/time.h"
#include "daxwire_client/udp_transport.h"
#include "daxwire_client/write_access.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_records.h"
#include "daxwire_client/xrce_serialization.h"

/* Runs a chain of checks as a plain C program without a test framework. A failed CHECK prints its
   condition and raises failures, and main turns the count into the exit status. Order matters: the
   request record made first goes into the GET_INFO, and the bytes that one leaves in memory are
   then read back. */
static int failures = 0;

/* The do-while makes the macro one statement, usable in an unbraced if. A failure does not stop
   the program, so later checks still run. */
#define CHECK(cond) \
  do { \
    if (!(cond)) { \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures; \
    } \
  } while (0)

int main(void)
{
  uint8_t memory[64];
  marl_buffer_t mb;
  dax_session_info_t info;
  BaseObjectRequest request;
  GET_INFO_Payload get_info;
  GET_INFO_Payload back;
  TransportLocator locator;
  char text[DAX_STRING_CAPACITY];
  /* Request id 10 and object id 0xFFF with kind 0xD go high byte first; the mask 2 goes low byte
     first. */
  const uint8_t expected[] = {0x00, 0x0A, 0xFF, 0xFD, 0x02, 0x00, 0x00, 0x00};

  dax_init_session_info(&info, 0x81, 0x01020304u);
  CHECK(dax_session_header_offset(&info) == 4);
  CHECK(dax_init_base_object_request(&info, dax_object_id(0xFFF, DAX_KIND_AGENT), &request) == 10);
  /* Sequence numbers wrap at 16 bits, so 0 counts as later than 0xFFFF. */
  CHECK(dax_seq_num_cmp(0, 0xFFFF) == 1);
  CHECK(dax_stream_id(0, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT).raw == 0x80);

  memset(&get_info, 0, sizeof(get_info));
  get_info.base = request;
  get_info.info_mask = 2;
  marl_init_buffer(&mb, memory, sizeof(memory));
  CHECK(dax_serialize_GET_INFO_Payload(&mb, &get_info));
  CHECK(marl_buffer_length(&mb) == sizeof(expected));
  CHECK(memcmp(memory, expected, sizeof(expected)) == 0);

  memset(&back, 0, sizeof(back));
  marl_init_buffer(&mb, memory, sizeof(expected));
  CHECK(dax_deserialize_GET_INFO_Payload(&mb, &back));
  CHECK(back.info_mask == 2);

  /* A string locator read into a prepared destination. */
  memset(&locator, 0, sizeof(locator));
  locator.format = 3;
  /* The caller provides the room for the string, so value must point to text before the read. */
  locator.string_locator.value = text;
  {
    /* Format 3, three padding bytes, then the length 2, which includes the terminating null. */
    uint8_t bytes[] = {0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 0x00};
    marl_init_buffer(&mb, bytes, sizeof(bytes));
    CHECK(dax_deserialize_TransportLocator(&mb, &locator));
    CHECK(strcmp(text, "x") == 0);
  }

  if (failures != 0) {
    return 1;
  }
  printf("daxwire_client C API: ok\n");
  return 0;
}
