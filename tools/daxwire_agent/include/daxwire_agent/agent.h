#ifndef DAXWIRE_AGENT__AGENT_H_
#define DAXWIRE_AGENT__AGENT_H_

/* daxwire_agent: a small DDS-XRCE agent for tests and the demonstration.
 *
 * It serves clients over UDP, TCP (2-byte little-endian length prefix) or a
 * framed serial descriptor, keeps their sessions, streams and entities, and
 * routes samples from data writers to data readers of the same topic and
 * requests and replies between requesters and repliers of the same service,
 * across all sessions. Tests run it in-process: create, start (a background
 * thread polls the transport), inspect the log of received submessages, set
 * faults, stop, destroy. Every function may be called from any thread. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum daxwire_agent_transport_t
{
  DAXWIRE_AGENT_UDP = 0,
  DAXWIRE_AGENT_TCP = 1,
  DAXWIRE_AGENT_SERIAL = 2
} daxwire_agent_transport_t;

typedef struct daxwire_agent_options_t
{
  daxwire_agent_transport_t transport;
  /* UDP and TCP: the IPv4 address to bind ("127.0.0.1" when null) and the
   * port (0 picks an ephemeral port; daxwire_agent_port tells which). */
  const char * address;
  uint16_t port;
  /* Serial: an open descriptor to serve (the agent does not close it), or -1
   * to open `device`; with neither, the agent opens a pseudo-terminal and
   * daxwire_agent_serial_device names its client end. */
  int serial_fd;
  const char * device;
  uint8_t serial_address; /* the agent's frame address */
  /* One line per session, entity and sample on standard error. */
  bool verbose;
  /* Slots of history of the clients' reliable input streams (0: 4): the
   * agent has no more of its messages in flight on one stream to a client. A
   * sample is sent in as many fragments as it needs. */
  uint16_t client_input_history;
  /* Slots of history of the clients' reliable output streams (0: 4): a
   * client's fragments are acknowledged every half of that many, so that it
   * fills the other half while the ACKNACK travels. */
  uint16_t client_output_history;
} daxwire_agent_options_t;

/* UDP on 127.0.0.1, ephemeral port, serial address 0, not verbose, client
 * input and output history 4. */
void daxwire_agent_options_init(daxwire_agent_options_t * options);

typedef struct daxwire_agent_t daxwire_agent_t;

/* Opens the transport. Null when it cannot be opened (the port is taken, the
 * address does not resolve, the device does not exist) or `options` is null.
 * The address may be an IPv4 address or a host name. */
daxwire_agent_t * daxwire_agent_create(const daxwire_agent_options_t * options);
/* daxwire_agent_create that, when it returns null, writes why into `error`
 * (cut to `error_size` bytes, terminated): the step that failed and the
 * system's text for it, such as "cannot bind 127.0.0.1:8888: Address already
 * in use". A null `error` is accepted. */
daxwire_agent_t * daxwire_agent_create_with_error(
  const daxwire_agent_options_t * options, char * error, size_t error_size);
/* Stops the agent when it runs, closes the transport and frees it. Null is
 * accepted. */
void daxwire_agent_destroy(daxwire_agent_t * agent);

/* Serves on a background thread until daxwire_agent_stop. False when it
 * already runs or the thread cannot be started. */
bool daxwire_agent_start(daxwire_agent_t * agent);
/* Ends the background thread (or daxwire_agent_run) and waits for it. */
void daxwire_agent_stop(daxwire_agent_t * agent);
/* Serves on the caller's thread until daxwire_agent_request_stop. */
void daxwire_agent_run(daxwire_agent_t * agent);
/* Asks daxwire_agent_run to return; safe inside a signal handler. */
void daxwire_agent_request_stop(daxwire_agent_t * agent);

/* The bound UDP or TCP port; 0 for serial. */
uint16_t daxwire_agent_port(const daxwire_agent_t * agent);
/* The client end of the agent's pseudo-terminal, or "" when it has none. */
const char * daxwire_agent_serial_device(const daxwire_agent_t * agent);

/* ---- Faults ---------------------------------------------------------------- */

/* Rates are probabilities from 0 to 1, drawn per datagram. */
typedef struct daxwire_agent_link_faults_t
{
  double drop;
  double duplicate;
  double reorder;   /* held back until the next datagram has passed */
  double delay;     /* held back `delay_ms` */
  uint32_t delay_ms;
  double corrupt;   /* one byte replaced, or the datagram cut short */
  double oversize;  /* filled up with junk past the 512-byte MTU */
} daxwire_agent_link_faults_t;

typedef struct daxwire_agent_faults_t
{
  daxwire_agent_link_faults_t incoming; /* applied before the agent reads */
  daxwire_agent_link_faults_t outgoing; /* applied to what the agent sends */
  bool silent;                          /* read everything, send nothing */
  /* No ACKNACK right after reliable data, only in answer to a HEARTBEAT: as
   * if every prompt acknowledgement were lost while the rest arrives. */
  bool acknack_only_on_heartbeat;
  uint32_t seed;                        /* of the random draws */
} daxwire_agent_faults_t;

/* All rates 0, not silent, seed 1. */
void daxwire_agent_faults_init(daxwire_agent_faults_t * faults);
void daxwire_agent_set_faults(daxwire_agent_t * agent, const daxwire_agent_faults_t * faults);

/* Answers every later CREATE of the object kind `kind` (0: of every kind)
 * with `status` and creates nothing; status 0 restores normal creation. The
 * client kind (0x0E) stands for CREATE_CLIENT, answered by a STATUS_AGENT
 * with `status` and no session. */
void daxwire_agent_set_creation_status(daxwire_agent_t * agent, uint8_t kind, uint8_t status);

/* The agent's clock runs `offset_ns` ahead of the real-time clock in its
 * TIMESTAMP_REPLY answers. */
void daxwire_agent_set_clock_offset(daxwire_agent_t * agent, int64_t offset_ns);

/* Sends `length` bytes as they are to the peer of every session. */
void daxwire_agent_send_raw(daxwire_agent_t * agent, const uint8_t * bytes, size_t length);

/* ---- What the agent saw ---------------------------------------------------- */

/* One submessage the agent handled, in the order it handled them: those of
 * accepted messages (a reliable stream's in their sequence order, duplicates
 * left out), each FRAGMENT, and the submessages of every reassembled
 * fragment chain. */
typedef struct daxwire_agent_log_entry_t
{
  uint8_t session_id;
  uint8_t client_key[4];  /* zero when the message header carried none */
  uint8_t stream_id;      /* raw stream id of the message */
  uint16_t sequence_number;
  uint8_t submessage_id;
  uint8_t flags;
  uint16_t length;
  /* The request record at the start of the payload, when the submessage
   * carries one (CREATE, GET_INFO, DELETE, READ_DATA, WRITE_DATA). */
  bool has_request;
  uint16_t request_id;
  uint16_t object_id;     /* 12-bit id */
  uint8_t object_kind;
} daxwire_agent_log_entry_t;

size_t daxwire_agent_log_count(daxwire_agent_t * agent);
/* Copies entry `index`; false when there is none. */
bool daxwire_agent_log_entry(
  daxwire_agent_t * agent, size_t index, daxwire_agent_log_entry_t * entry);
void daxwire_agent_log_clear(daxwire_agent_t * agent);

/* Sessions and entities the agent holds now. */
size_t daxwire_agent_session_count(daxwire_agent_t * agent);
size_t daxwire_agent_object_count(daxwire_agent_t * agent);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_AGENT__AGENT_H_ */
