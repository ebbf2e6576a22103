# Adds the scripts of the stand-in middleware's wait, wait sets, graph
# queries, network flow endpoints and QoS events to a test program over the
# stand-in: the linker sends every call of the entry points below to the
# scripts first, which hand it on to the stand-in unless a test armed them.
# Also builds the C test of the wait-set, event, graph and network-flow
# headers.

set(NEX_FAKE_TELA_WAIT_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

# nex_use_fake_tela_wait(TARGET): the target's calls of these entry points
# go to the scripts.
function(nex_use_fake_tela_wait target)
  set(entry_points
    tela_wait tela_create_wait_set tela_destroy_wait_set
    tela_get_node_names tela_get_node_names_with_enclaves
    tela_get_topic_names_and_types tela_get_service_names_and_types
    tela_get_publisher_names_and_types_by_node tela_get_subscriber_names_and_types_by_node
    tela_get_service_names_and_types_by_node tela_get_client_names_and_types_by_node
    tela_count_publishers tela_count_subscribers
    tela_get_publishers_info_by_topic tela_get_subscriptions_info_by_topic
    tela_service_server_is_available
    tela_publisher_get_network_flow_endpoints tela_subscription_get_network_flow_endpoints
    tela_publisher_event_init tela_subscription_event_init tela_take_event
    tela_event_set_callback tela_event_fini)
  list(TRANSFORM entry_points PREPEND "LINKER:--wrap=")
  target_sources(${target} PRIVATE ${NEX_FAKE_TELA_WAIT_DIR}/fake_tela_wait.cpp)
  target_include_directories(${target} PRIVATE ${NEX_FAKE_TELA_WAIT_DIR})
  target_link_options(${target} PRIVATE ${entry_points})
endfunction()

nex_use_fake_tela_wait(nex_tests)

# The wait-set, event, graph and network-flow headers used from C.
zal_add_c_test(nex_wait_set_c_api_test ${CMAKE_CURRENT_LIST_DIR}/../wait_set_c_api_test.c
  LINKS nex_over_fake)
