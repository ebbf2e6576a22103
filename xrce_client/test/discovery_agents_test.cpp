// Agent discovery: the GET_INFO it sends, the answers it accepts and the
// locators it offers, against a stand-in agent on 127.0.0.1; and the
// conversions between address text and locators.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/discovery.h"
#include "ping_responder.hpp"

namespace
{

using daxwire_test::AgentAnswer;
using daxwire_test::Datagram;
using daxwire_test::info_message;
using daxwire_test::PingResponder;

// Runs agent discovery against a PingResponder on loopback that answers with a built INFO message.
// on_agent notes each locator it is offered as text in a Found, and its return value asks
// discovery to stop or go on; the tests judge the outcome by that list and by the requests the
// agent received. The agent has to exist before discovery starts, since its port goes into the
// locator to ask. The remaining tests need no agent: they read INFO payloads from memory, use the
// datagram transport alone, or convert between address text and locators.
struct Found
{
  std::vector<std::string> addresses;
  bool stop_at_first = false;
};

bool on_agent(const TransportLocator * locator, void * args)
{
  auto * found = static_cast<Found *>(args);
  char ip[64] = {};
  uint16_t port = 0;
  dax_ip_protocol_t protocol = DAX_IP_PROTOCOL_IPV6;
  EXPECT_TRUE(dax_locator_to_ip(locator, ip, sizeof ip, &port, &protocol));
  found->addresses.push_back(std::string(ip) + ":" + std::to_string(port));
  // The same answer is given for every locator, not just the first, so with stop_at_first set each
  // call asks to stop.
  return found->stop_at_first;
}

TransportLocator loopback(uint16_t port)
{
  TransportLocator locator{};
  EXPECT_TRUE(dax_ip_to_locator("127.0.0.1", port, DAX_IP_PROTOCOL_IPV4, &locator));
  return locator;
}

PingResponder::Answer answer_with(const AgentAnswer & answer)
{
  // The answer is captured by copy, because callers pass temporaries that are gone by the time the
  // agent replies.
  return [answer](const Datagram &) {return std::vector<Datagram>{info_message(answer)};};
}

TEST(DiscoveryAnswerLayout, HandBuiltAnswerMatchesTheWireLayout)
{
  // The stand-in agent's answer with one locator 127.0.0.1:8888, byte by byte.
  const Datagram expected = {
    0x81, 0x00, 0x00, 0x00, 0x06, 0x01, 0x24, 0x00,  // header, INFO of 36 bytes
    0x00, 0x09, 0xFF, 0xFD, 0x00, 0x00,              // reply record
    0x01, 0x0D, 'X', 'R', 'C', 'E', 0x01, 0x00, 0x0F, 0x0F, 0x00,  // agent representation
    0x01, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x00,        // activity, availability 1
    0x01, 0x00, 0x00, 0x00,                          // one locator
    0x01, 0x7F, 0x00, 0x00, 0x01, 0x00, 0xB8, 0x22};  // medium 127.0.0.1, port 8888
  // The other tests build their answers with info_message, so its bytes are held against a
  // hand-laid message here. The parts add up to 6 + 11 + 7 + 4 + 8 = 36 = 0x24, and port 8888 is
  // 0x22B8, low byte first.
  EXPECT_EQ(info_message(AgentAnswer{}), expected);
}

TEST(DiscoveryInfoReader, ReadsAgentActivityAndItsLocators)
{
  Datagram message = info_message(AgentAnswer{});
  marl_buffer_t mb;
  // The payload starts after the message header and the submessage header, 4 bytes each.
  marl_init_buffer_origin_offset(&mb, message.data() + 8, message.size() - 8, 8, 0);
  INFO_Payload info{};
  ASSERT_TRUE(dax_deserialize_discovery_INFO_Payload(&mb, &info));
  EXPECT_EQ(marl_buffer_remaining(&mb), 0u);
  EXPECT_TRUE(info.object_info.optional_config);
  EXPECT_EQ(info.object_info.config.kind, DAX_KIND_AGENT);
  EXPECT_EQ(info.object_info.activity.agent.availability, 1);
  ASSERT_EQ(info.object_info.activity.agent.address_seq.size, 1u);
  EXPECT_EQ(info.object_info.activity.agent.address_seq.data[0].medium_locator.locator_port, 8888);
}

TEST(DiscoveryInfoReader, CutsALongLocatorListToFour)
{
  AgentAnswer answer;
  answer.locators.clear();
  for (uint8_t i = 1; i <= 6; ++i) {
    answer.locators.push_back(AgentAnswer::Locator{{10, 0, 0, i}, static_cast<uint16_t>(7000 + i)});
  }
  Datagram message = info_message(answer);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(&mb, message.data() + 8, message.size() - 8, 8, 0);
  INFO_Payload info{};
  ASSERT_TRUE(dax_deserialize_discovery_INFO_Payload(&mb, &info));
  ASSERT_EQ(info.object_info.activity.agent.address_seq.size, 4u);
  EXPECT_EQ(info.object_info.activity.agent.address_seq.data[3].medium_locator.address[3], 4u);
}

TEST(DiscoveryInfoReader, RefusesAnActivityOfAnotherKind)
{
  AgentAnswer answer;
  // Everything else in the answer stays valid, so the refusal comes from the kind alone. It must
  // also leave the buffer in error.
  answer.activity_kind = 0x06;
  Datagram message = info_message(answer);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(&mb, message.data() + 8, message.size() - 8, 8, 0);
  INFO_Payload info{};
  EXPECT_FALSE(dax_deserialize_discovery_INFO_Payload(&mb, &info));
  EXPECT_TRUE(marl_buffer_has_error(&mb));
}

TEST(DiscoveryAgents, SendsTheDiscoveryGetInfoAndOffersTheAgentsLocators)
{
  PingResponder agent(answer_with(AgentAnswer{}));
  ASSERT_NE(agent.port(), 0);
  const TransportLocator locator = loopback(agent.port());
  Found found;
  dax_discovery_agents(2, 200, on_agent, &found, &locator, 1);
  const std::vector<Datagram> requests = agent.received();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], daxwire_test::kDiscoveryGetInfo);
  // Nobody asked to stop, so both attempts are made. The same address is offered once per answer:
  // repeated agents are not filtered out.
  EXPECT_EQ(found.addresses, (std::vector<std::string>{"127.0.0.1:8888", "127.0.0.1:8888"}));
}

TEST(DiscoveryAgents, StopsAfterTheAnswerWhoseCallbackAsksToStop)
{
  PingResponder agent(answer_with(AgentAnswer{}));
  const TransportLocator locator = loopback(agent.port());
  Found found;
  found.stop_at_first = true;
  dax_discovery_agents(5, 200, on_agent, &found, &locator, 1);
  // Of the five attempts allowed only the first is sent.
  EXPECT_EQ(agent.received().size(), 1u);
  EXPECT_EQ(found.addresses.size(), 1u);
}

TEST(DiscoveryAgents, OffersEveryLocatorOfAnAnswerAndTheLastOneDecides)
{
  AgentAnswer answer;
  answer.locators = {AgentAnswer::Locator{{10, 0, 0, 1}, 1}, AgentAnswer::Locator{{10, 0, 0, 2}, 2}};
  PingResponder agent(answer_with(answer));
  const TransportLocator locator = loopback(agent.port());
  Found found;
  found.stop_at_first = true;
  dax_discovery_agents(3, 200, on_agent, &found, &locator, 1);
  // The callback asks to stop at the first locator already, yet the second is offered too: an
  // answer is gone through to its end before the wish to stop counts. Attempts two and three are
  // then not made.
  EXPECT_EQ(found.addresses, (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:2"}));
  EXPECT_EQ(agent.received().size(), 1u);
}

struct IgnoredAnswer
{
  const char * name;
  // Spoils one aspect of an otherwise good answer, so that an ignored answer can be put down to
  // that aspect. The lambdas below capture nothing, which lets them convert to this plain function
  // pointer.
  void (* change)(AgentAnswer &);
};

TEST(DiscoveryAgents, OffersNothingForAnswersWithoutVersionOneOrActivity)
{
  const IgnoredAnswer cases[] = {
    {"version 2.0", [](AgentAnswer & a) {a.version[0] = 0x02;}},
    {"no object information", [](AgentAnswer & a) {a.with_config = false;}},
    {"no activity", [](AgentAnswer & a) {a.with_activity = false;}},
    {"activity of a data reader", [](AgentAnswer & a) {a.activity_kind = 0x06;}},
  };
  for (const IgnoredAnswer & c : cases) {
    SCOPED_TRACE(c.name);
    AgentAnswer answer;
    c.change(answer);
    PingResponder agent(answer_with(answer));
    const TransportLocator locator = loopback(agent.port());
    Found found;
    dax_discovery_agents(1, 100, on_agent, &found, &locator, 1);
    // The request must have arrived; otherwise an empty list would only show that nothing was
    // asked.
    EXPECT_EQ(agent.received().size(), 1u);
    EXPECT_TRUE(found.addresses.empty());
  }
}

TEST(DiscoveryAgents, ZeroPeriodSendsWithoutListening)
{
  PingResponder agent(answer_with(AgentAnswer{}));
  const TransportLocator locator = loopback(agent.port());
  Found found;
  // With a period of 0 the agent's answer is not waited for, so no locator is offered even though
  // the agent is ready to reply.
  dax_discovery_agents(1, 0, on_agent, &found, &locator, 1);
  EXPECT_TRUE(found.addresses.empty());
}

TEST(DatagramTransport, SendToAnIpv6LocatorFailsWithoutSending)
{
  dax_udp_transport_datagram_t transport;
  ASSERT_TRUE(dax_init_udp_transport_datagram(&transport));
  TransportLocator locator{};
  ASSERT_TRUE(dax_ip_to_locator("::1", 7400, DAX_IP_PROTOCOL_IPV6, &locator));
  const uint8_t byte = 0;
  EXPECT_FALSE(dax_udp_send_datagram_to(&transport, &byte, 1, &locator));
  EXPECT_TRUE(dax_close_udp_transport_datagram(&transport));
  // Closing a second time must succeed as well.
  EXPECT_TRUE(dax_close_udp_transport_datagram(&transport));
}

TEST(DatagramTransport, ReceiveTimesOutWithEtime)
{
  dax_udp_transport_datagram_t transport;
  ASSERT_TRUE(dax_init_udp_transport_datagram(&transport));
  uint8_t * bytes = nullptr;
  size_t length = 0;
  // Cleared first, so that the ETIME checked below cannot be left over from an earlier call.
  errno = 0;
  EXPECT_FALSE(dax_udp_recv_datagram(&transport, &bytes, &length, 1));
  EXPECT_EQ(errno, ETIME);
  EXPECT_TRUE(dax_close_udp_transport_datagram(&transport));
}

TEST(Locators, Ipv4TextBecomesAMediumLocatorAndBack)
{
  TransportLocator locator{};
  ASSERT_TRUE(dax_ip_to_locator("10.0.0.1", 8888, DAX_IP_PROTOCOL_IPV4, &locator));
  EXPECT_EQ(locator.format, 1);
  const uint8_t address[4] = {10, 0, 0, 1};
  EXPECT_EQ(std::memcmp(locator.medium_locator.address, address, 4), 0);
  EXPECT_EQ(locator.medium_locator.locator_port, 8888);
  char ip[16] = {};
  uint16_t port = 0;
  // Starts as the other protocol, so the check below fails unless the call really sets it.
  dax_ip_protocol_t protocol = DAX_IP_PROTOCOL_IPV6;
  ASSERT_TRUE(dax_locator_to_ip(&locator, ip, sizeof ip, &port, &protocol));
  EXPECT_STREQ(ip, "10.0.0.1");
  EXPECT_EQ(port, 8888);
  EXPECT_EQ(protocol, DAX_IP_PROTOCOL_IPV4);
}

TEST(Locators, Ipv6TextBecomesALargeLocatorAndBackWithThePortsLowBits)
{
  TransportLocator locator{};
  ASSERT_TRUE(dax_ip_to_locator("fe80::1", 7400, DAX_IP_PROTOCOL_IPV6, &locator));
  EXPECT_EQ(locator.format, 2);
  EXPECT_EQ(locator.large_locator.address[0], 0xFE);
  EXPECT_EQ(locator.large_locator.address[15], 0x01);
  EXPECT_EQ(locator.large_locator.locator_port, 7400u);
  // A large locator's port field is wider than 16 bits. Converting back keeps the low 16:
  // 0x00011F40 becomes 0x1F40, which is 8000.
  locator.large_locator.locator_port = 0x00011F40u;
  char ip[64] = {};
  uint16_t port = 0;
  dax_ip_protocol_t protocol = DAX_IP_PROTOCOL_IPV4;
  ASSERT_TRUE(dax_locator_to_ip(&locator, ip, sizeof ip, &port, &protocol));
  EXPECT_STREQ(ip, "fe80::1");
  EXPECT_EQ(port, 0x1F40);
  EXPECT_EQ(protocol, DAX_IP_PROTOCOL_IPV6);
}

TEST(Locators, RefusesBadTextOtherProtocolsAndOtherFormats)
{
  TransportLocator locator{};
  // In turn: an address with three parts, IPv6 text under the IPv4 protocol, and a protocol value
  // that is neither of the two.
  EXPECT_FALSE(dax_ip_to_locator("10.0.0", 1, DAX_IP_PROTOCOL_IPV4, &locator));
  EXPECT_FALSE(dax_ip_to_locator("::1", 1, DAX_IP_PROTOCOL_IPV4, &locator));
  EXPECT_FALSE(dax_ip_to_locator("10.0.0.1", 1, static_cast<dax_ip_protocol_t>(2), &locator));
  // Only formats 1 and 2 hold an IP address here; 0 and the string format 3 must be refused.
  locator.format = 0;
  char ip[64];
  uint16_t port = 0;
  dax_ip_protocol_t protocol = DAX_IP_PROTOCOL_IPV4;
  EXPECT_FALSE(dax_locator_to_ip(&locator, ip, sizeof ip, &port, &protocol));
  locator.format = 3;
  EXPECT_FALSE(dax_locator_to_ip(&locator, ip, sizeof ip, &port, &protocol));
}

TEST(Locators, BytesToIpWritesDottedText)
{
  const uint8_t bytes[4] = {239, 255, 0, 2};
  char text[DAX_IPV4_TEXT_SIZE];
  dax_bytes_to_ip(bytes, text);
  EXPECT_STREQ(text, "239.255.0.2");
  // The longest text possible, 15 characters and the terminating null, so DAX_IPV4_TEXT_SIZE must
  // be at least 16.
  const uint8_t widest[4] = {255, 255, 255, 255};
  dax_bytes_to_ip(widest, text);
  EXPECT_STREQ(text, "255.255.255.255");
}

}  // namespace
