/* A stand-in CAN library for the start tests: every export the program binds,
 * with no adapter behind it. Every SDO transfer is refused with an abort, so
 * that a failure reaches the program's error list. */
#include "canlib/Tavlink32.h"

/* Any value other than 0 would do as a refusal; this one is returned for every transfer, whatever
   the object or direction. */
#define FAKE_SDO_REFUSED 0x08000020 /* data cannot be transferred */

/* Answers with the low byte of the register number, so the result depends on the argument alone:
   0x123 gives 0x23. */
int16_t InpCANreg(int16_t reg) { return (int16_t)(reg & 0xFF); }
/* This and the exports down to StatusSDOchannel report 0 and leave their output structures and
   buffers untouched. A caller that reads a status or message afterwards sees what it had put there
   itself. */
int16_t CloseAllCANnodes(void) { return 0; }
int16_t InstallCANinterrupt(int16_t irq) { (void)irq; return 0; }
int16_t RestartCANnode(int16_t node) { (void)node; return 0; }
int16_t OpenCANnode(int16_t node, tCANnode* param) { (void)node; (void)param; return 0; }
int16_t CloseCANnode(int16_t node) { (void)node; return 0; }
int16_t OpenCANobj(int16_t object, tCANobj* param) { (void)object; (void)param; return 0; }
int16_t SetCANobjID(int16_t object, uint32_t id) { (void)object; (void)id; return 0; }
int16_t GetCANobj(int16_t object, uint8_t* data) { (void)object; (void)data; return 0; }
int16_t PutCANobj(int16_t object, uint8_t* data) { (void)object; (void)data; return 0; }
int16_t StatusCANnode(int16_t node, tCANnodeStat* stat) { (void)node; (void)stat; return 0; }
int16_t GetCANmsgTm(int16_t object, tCANmsg* msg) { (void)object; (void)msg; return 0; }
int16_t ClearCANfifo(int16_t object) { (void)object; return 0; }
int16_t LevelCANfifo(int16_t object) { (void)object; return 0; }
int16_t CancelCANmsg(int16_t object, tCANmsg* msg) { (void)object; (void)msg; return 0; }
int16_t StatusCANobj(int16_t object, tCANobjStat* stat) { (void)object; (void)stat; return 0; }
int16_t OpenSDOchannel(int16_t channel, tSDOchannel* param) { (void)channel; (void)param; return 0; }
int16_t CloseSDOchannel(int16_t channel) { (void)channel; return 0; }
int16_t StatusSDOchannel(int16_t channel, tSDOchannelStat* stat) { (void)channel; (void)stat; return 0; }

/* Neither the size nor the data is written, so after a refused read the caller's buffer still
   holds its former content and must not be taken for an answer. */
int32_t SDOclientHandler(int32_t channel, int32_t multiplexor, int16_t type, int32_t* size, void* data,
                         const char* fileName)
{
    (void)channel; (void)multiplexor; (void)type; (void)size; (void)data; (void)fileName;
    return FAKE_SDO_REFUSED;
}

/* Unlike a transfer, an abort is accepted, so giving up a refused transfer does not raise a second
   failure. */
int32_t SDOabortHandler(int32_t channel, int32_t multiplexor, int32_t abortCode)
{
    (void)channel; (void)multiplexor; (void)abortCode;
    return 0;
}
