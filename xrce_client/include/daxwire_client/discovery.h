#ifndef DAXWIRE_CLIENT__DISCOVERY_H_
#define DAXWIRE_CLIENT__DISCOVERY_H_

/* Agent discovery: a GET_INFO sent to a list of UDP locators (by default the
 * multicast group 239.255.0.2:7400), every agent that answers offered to a
 * callback; the unconnected datagram socket it runs on; and the conversions
 * between IP address text and transport locators. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#include "daxwire_client/link.h"
#include "daxwire_client/xrce_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DAX_DISCOVERY_DEFAULT_IP "239.255.0.2"
#define DAX_DISCOVERY_DEFAULT_PORT 7400u
/* Largest discovery datagram sent or received. */
#define DAX_DISCOVERY_DATAGRAM_SIZE 200u
/* Locators offered per answer; an answer listing more offers the first ones. */
#define DAX_DISCOVERY_MAX_LOCATORS DAX_TRANSPORT_LOCATOR_SEQUENCE_MAX
/* Room for the dotted text of an IPv4 address (dax_bytes_to_ip). */
#define DAX_IPV4_TEXT_SIZE 16u

/* The unconnected IPv4 datagram socket of a discovery: a receive buffer and
 * the descriptor with the events to wait for. */
typedef struct dax_udp_transport_datagram_t
{
  uint8_t buffer[DAX_DISCOVERY_DATAGRAM_SIZE];
  dax_poll_fd_t poll_fd;
} dax_udp_transport_datagram_t;

/* Offered each locator of each agent that answers; returning true stops the
 * discovery (the value returned for an answer's last locator decides). */
typedef bool (*dax_agent_found_callback_t)(const TransportLocator * locator, void * args);

/* Sends the discovery GET_INFO `attempts` times to every locator of the list
 * and, after each round of sends, listens `period` ms for answers (a period of
 * 0 or less skips the listening). Answers from agents whose XRCE version is
 * 1.0 offer their locators to `callback`. Returns when the callback asks to
 * stop, after the last attempt, or at once when no socket can be opened. */
void dax_discovery_agents(
  uint32_t attempts, int period, dax_agent_found_callback_t callback, void * args,
  const TransportLocator * agent_list, size_t agent_list_size);

/* The same on the one locator 239.255.0.2:7400. */
void dax_discovery_agents_default(
  uint32_t attempts, int period, dax_agent_found_callback_t callback, void * args);

/* Reads the INFO payload of an agent's answer into `record`: the reply
 * record, the optional object information (an agent's representation; a
 * variant that would carry strings is refused), and the optional activity,
 * whose kind must be the agent's, with its availability and at most
 * DAX_DISCOVERY_MAX_LOCATORS locators (a longer list is cut, and the locators
 * beyond are skipped). String locators are read into scratch memory and
 * offered with a null text. False when anything could not be read. */
MARL_WARN_UNUSED bool dax_deserialize_discovery_INFO_Payload(marl_buffer_t * buffer, INFO_Payload * record);

/* Opens an unconnected IPv4 datagram socket waiting for input; true when the
 * socket was opened. */
bool dax_init_udp_transport_datagram(dax_udp_transport_datagram_t * transport);
/* Whether closing succeeded (true for a socket that was not open). */
bool dax_close_udp_transport_datagram(dax_udp_transport_datagram_t * transport);
/* One datagram to a medium (IPv4) locator's address and port; any other
 * locator format sends nothing and gives false. True when the send did not
 * fail. */
MARL_WARN_UNUSED bool dax_udp_send_datagram_to(
  dax_udp_transport_datagram_t * transport, const uint8_t * buf, size_t len,
  const TransportLocator * locator);
/* Waits up to `timeout` ms and receives at most DAX_DISCOVERY_DATAGRAM_SIZE
 * bytes into the record's buffer; true with a non-empty datagram. A time-out
 * sets errno to ETIME; a failed wait or receive gives false. */
bool dax_udp_recv_datagram(
  dax_udp_transport_datagram_t * transport, uint8_t ** buf, size_t * len, int timeout);

/* The dotted text of 4 address bytes (network order) into `string`, which
 * holds at least DAX_IPV4_TEXT_SIZE bytes. */
void dax_bytes_to_ip(const uint8_t * bytes, char * string);

/* Address text and port to a locator: DAX_IP_PROTOCOL_IPV4 gives a medium
 * locator, DAX_IP_PROTOCOL_IPV6 a large one. False when the text does not
 * parse or the protocol is another. */
MARL_WARN_UNUSED bool dax_ip_to_locator(
  const char * ip, uint16_t port, dax_ip_protocol_t ip_protocol, TransportLocator * locator);
/* A medium or large locator to address text (at most `size` bytes with the
 * NUL), port and protocol; false for other formats or a text that does not
 * fit. */
MARL_WARN_UNUSED bool dax_locator_to_ip(
  const TransportLocator * locator, char * ip, size_t size, uint16_t * port,
  dax_ip_protocol_t * ip_protocol);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__DISCOVERY_H_ */
