/* The agent's public header is valid C and its functions link from C. */
#include <stdio.h>
#include <string.h>

#include "daxwire_agent/agent.h"

/* Takes one agent through its life from C: create, configure, start, stop, inspect and destroy,
   then tries creation without options. Each failed check returns 1, most of them after naming the
   step on stderr. */
int main(void)
{
  daxwire_agent_options_t options;
  daxwire_agent_faults_t faults;
  daxwire_agent_log_entry_t entry;
  daxwire_agent_t * agent;

  daxwire_agent_options_init(&options);
  agent = daxwire_agent_create(&options);
  /* The port must already be known before the agent is started. */
  if (agent == NULL || daxwire_agent_port(agent) == 0) {
    fprintf(stderr, "no agent\n");
    return 1;
  }
  daxwire_agent_faults_init(&faults);
  faults.outgoing.drop = 0.5;
  daxwire_agent_set_faults(agent, &faults);
  daxwire_agent_set_creation_status(agent, 0, 0x80);
  daxwire_agent_set_clock_offset(agent, 1000);
  /* The second start has to fail, because the agent is already running. */
  if (!daxwire_agent_start(agent) || daxwire_agent_start(agent)) {
    fprintf(stderr, "start\n");
    return 1;
  }
  daxwire_agent_stop(agent);
  /* No client ever connected, so the log is empty and even entry 0 must be refused. */
  if (daxwire_agent_log_count(agent) != 0 || daxwire_agent_log_entry(agent, 0, &entry) ||
    daxwire_agent_session_count(agent) != 0 || daxwire_agent_object_count(agent) != 0 ||
    strcmp(daxwire_agent_serial_device(agent), "") != 0)
  {
    fprintf(stderr, "state\n");
    return 1;
  }
  daxwire_agent_destroy(agent);
  daxwire_agent_destroy(NULL);
  {
    char error[64] = "";
    /* Null options must give no agent and a non-empty reason, and the call must also cope with
       having no buffer for that reason. */
    if (daxwire_agent_create_with_error(NULL, error, sizeof(error)) != NULL || error[0] == '\0' ||
      daxwire_agent_create_with_error(NULL, NULL, 0) != NULL)
    {
      fprintf(stderr, "create_with_error\n");
      return 1;
    }
  }
  return daxwire_agent_create(NULL) == NULL ? 0 : 1;
}
