#ifndef KORVANE_CANLIB_TAVLINK32_H
#define KORVANE_CANLIB_TAVLINK32_H
/*
 * Tavlink32: the CAN interface library. The program's only view of it.
 *
 * The CAN operations pass each call to the adapter driver TAVDR32 as one
 * device-control request and return the driver's signed 16-bit result (-1 when
 * the request itself could not be carried out). On top of them the library
 * carries an array transfer and a CANopen SDO engine of 16 polled channels
 * (client and server), whose handlers return 32-bit results.
 *
 * Loading the library binds the driver; when the driver cannot be bound the
 * load fails. Unloading closes every CAN node and the driver handle; a
 * program may also end with the library loaded, and its nodes end with it.
 * One thread at a time may call into the library.
 */

#include <stdint.h>

#include "driver/core/can_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TAVLINK32_API __attribute__((visibility("default")))
#else
#define TAVLINK32_API
#endif

/* ---- CAN operations ---------------------------------------------------- */

/* Windows 9x only: install (3..15) or remove the adapter interrupt; 0 done,
 * 1 refused. Elsewhere 0 without a request. */
TAVLINK32_API int16_t InstallCANinterrupt(int16_t irq);
TAVLINK32_API int16_t DeinstallCANinterrupt(void);

TAVLINK32_API int16_t RestartCANnode(int16_t node);
TAVLINK32_API int16_t OpenCANnode(int16_t node, tCANnode* param);
TAVLINK32_API int16_t CloseCANnode(int16_t node);
/* Removes the interrupt, then closes nodes 4, 3, 2, 1; always 0. */
TAVLINK32_API int16_t CloseAllCANnodes(void);
TAVLINK32_API int16_t TestCANnode(int16_t node, tCANnode* param);

TAVLINK32_API int16_t OpenCANobj(int16_t object, tCANobj* param);
TAVLINK32_API int16_t CloseCANobj(int16_t object);
TAVLINK32_API int16_t TestCANobj(int16_t object, tCANobj* param);
TAVLINK32_API int16_t SetCANobjID(int16_t object, uint32_t id);

/* 8 data bytes; a null buffer sends zeros and receives nothing. */
TAVLINK32_API int16_t GetCANobj(int16_t object, uint8_t* data);
TAVLINK32_API int16_t PutCANobj(int16_t object, uint8_t* data);
TAVLINK32_API int16_t RqstCANobj(int16_t object, int16_t mode);

TAVLINK32_API int16_t StatusCANnode(int16_t node, tCANnodeStat* stat);
TAVLINK32_API int16_t StatusCANobj(int16_t object, tCANobjStat* stat);
TAVLINK32_API int16_t PutCANmask(int16_t node, tCANmask* mask);
TAVLINK32_API int16_t GetCANmask(int16_t node, tCANmask* mask);
TAVLINK32_API int16_t TimeoutCANnode(int16_t node, int16_t timeout);
TAVLINK32_API int16_t TimeoutCANobj(int16_t object, int16_t timeout);
TAVLINK32_API int16_t ClearCANfifo(int16_t object);
TAVLINK32_API int16_t LevelCANfifo(int16_t object);

/* GetCANmsg keeps the caller's timeStamp; GetCANmsgTm fills it. */
TAVLINK32_API int16_t GetCANmsg(int16_t object, tCANmsg* msg);
TAVLINK32_API int16_t GetCANmsgTm(int16_t object, tCANmsg* msg);
TAVLINK32_API int16_t PutCANmsg(int16_t object, tCANmsg* msg);
/* Takes back a frame given to PutCANmsg: every queued copy of msg (identifier,
 * flag, length, data) leaves the transmit object's FIFO, and the controller
 * drops it unless its transmission has started. The count taken back, or the
 * negative result PutCANmsg would give. */
TAVLINK32_API int16_t CancelCANmsg(int16_t object, tCANmsg* msg);

TAVLINK32_API int16_t InpCANreg(int16_t reg);
/* Non-zero when the request was carried out, 0 when it failed. */
TAVLINK32_API int16_t OutCANreg(int16_t reg, int16_t value);
TAVLINK32_API int16_t ResetCAN(int16_t reg);

/* ---- Array transfer ---------------------------------------------------- */

/* Control of CopyCANStruct: byte offsets into arrays of 32-bit values. */
typedef struct tCANcopyCtl {
    uint16_t restartOffset; /* where a new pass starts */
    uint16_t sizeBytes;     /* size of the arrays; a pass ends at sizeBytes / 4 */
    uint16_t force;         /* non-zero: send every element, not only changed ones */
    uint16_t indexBase;     /* added to the element index in the frame (/ 4) */
    uint16_t curOffset;     /* next element to send */
} tCANcopyCtl;

/* One frame (index, value) into array[index]: 1 taken, 0 none, -110 no array. */
TAVLINK32_API int16_t ReadCANStruct(int16_t object, int32_t* array, uint16_t sizeBytes);
/* 1 pass completed; 0 or negative: the refused frame's PutCANobj result, the
 * next call resumes with it; -111 no source, -112 no control record. */
TAVLINK32_API int16_t CopyCANStruct(int16_t object, int32_t* source, int32_t* shadow, tCANcopyCtl* ctl);

/* ---- SDO channels ------------------------------------------------------ */

enum { SDO_CHANNEL_COUNT = 16 };

/* Parameters of a channel (OpenSDOchannel). */
typedef struct tSDOchannel {
    uint16_t rxObj;   /* object receiving the peer's frames, 1..60 */
    uint16_t txObj;   /* object sending ours, 1..60 */
    uint32_t rxCobId; /* 29 bits, stored only */
    uint32_t txCobId; /* identifier of every frame sent, 29 bits */
} tSDOchannel;

/* Status of a channel (StatusSDOchannel). */
typedef struct tSDOchannelStat {
    uint16_t state;
    uint8_t reserved[2]; /* not written */
    uint32_t abortCode;  /* last abort code received from the peer */
    uint32_t mux;        /* index * 256 + subindex */
    uint32_t total;      /* size of the transfer */
    uint32_t remaining;  /* bytes still to transfer */
} tSDOchannelStat;

enum {
    SDO_STATE_IDLE = 0,
    SDO_STATE_DOWNLOAD = 1,
    SDO_STATE_UPLOAD = 2
};

/* Transfer types of SDOclientHandler. */
enum {
    SDO_SEND_ABORT = 0,       /* abort code in *size */
    SDO_UPLOAD_VALUE = 1,     /* expedited read; the value comes back in *size */
    SDO_UPLOAD_BUFFER = 2,    /* segmented read into data; *size = capacity */
    SDO_UPLOAD_FILE = 3,      /* segmented read into the named file */
    SDO_DOWNLOAD_VALUE = -1,  /* *size is the value, sent expedited */
    SDO_DOWNLOAD_BUFFER = -2, /* *size bytes from data, segmented */
    SDO_DOWNLOAD_FILE = -3    /* the named file, segmented; *size := its length */
};

/* Results of the SDO exports. Other negative values are the failed
 * GetCANobj or PutCANmsg result. */
enum {
    SDO_OK = 0,
    SDO_ERR_MODE = 1,     /* expedited / segmented does not match the type */
    SDO_ERR_TOGGLE = 2,
    SDO_ERR_COMMAND = 3,  /* unexpected command specifier */
    SDO_ERR_ABORTED = 4,  /* the peer aborted; see abortCode */
    SDO_ERR_INDEX = 5,    /* answer for another index or subindex */
    SDO_ERR_FILE = 6,     /* the transfer file cannot be opened, read or written */
    SDO_ERR_LENGTH = 7,   /* data does not fit, or ends short of its announced size */
    SDO_ERR_NOT_OPEN = -10,
    SDO_ERR_NO_PARAM = -11,
    SDO_ERR_IN_USE = -12,
    SDO_ERR_NO_MEMORY = -13,
    /* The transmit FIFO refused the abort frame. The number is also the
     * driver's CAN_ERR_RESET_TIMEOUT (OpenCANnode's controller reset that
     * never ended): which one is meant follows from the call that gave it. */
    SDO_ERR_NOT_SENT = -14
};

/* Channels 1..16 (0 counts as 1, others as 16). */
TAVLINK32_API int16_t OpenSDOchannel(int16_t channel, tSDOchannel* param);
TAVLINK32_API int16_t CloseSDOchannel(int16_t channel);
/* The channel state, or -10; fills stat when given. */
TAVLINK32_API int16_t StatusSDOchannel(int16_t channel, tSDOchannelStat* stat);

/* Polled client: the first call starts a transfer, further calls with the same
 * arguments advance it until the channel is idle. Channel ((channel-1)&15)+1;
 * multiplexor = index * 256 + subindex. */
TAVLINK32_API int32_t SDOclientHandler(int32_t channel, int32_t multiplexor, int16_t type, int32_t* size,
                                       void* data, const char* fileName);
/* Gives the transfer up: takes back the channel's request where the bus has
 * not carried it yet, sends an abort for multiplexor (index * 256 + subindex)
 * and idles the channel. 0 when the abort is on its way, SDO_ERR_NOT_SENT when
 * the transmit FIFO refused it, or a negative PutCANmsg result. */
TAVLINK32_API int32_t SDOabortHandler(int32_t channel, int32_t multiplexor, int32_t abortCode);

/* Server data callback: 0 accepts, anything else is the abort code to send.
 * direction 0: the client writes; 1: the client reads. At an initiate request
 * count, memory and fileName (256 bytes) are given. A write brings in count
 * the value, or the announced size (0 when the client announces none); the
 * callback sets count to the room at memory, and a write gets no more than
 * that room (or the announced size). At the end of a segmented transfer it is
 * called with count = the bytes moved and no memory or file name. */
typedef int32_t (*tSDOserverCallback)(int32_t multiplexor, int32_t direction, int32_t* count, void** memory,
                                      char* fileName);

/* Polled server: answers at most one request per call. */
TAVLINK32_API int32_t SDOserverHandler(int32_t channel, tSDOserverCallback callback);

#ifdef __cplusplus
} /* extern "C" */
#endif

KORVANE_LAYOUT_ASSERT(sizeof(tCANcopyCtl) == 10, "tCANcopyCtl is five words");
KORVANE_LAYOUT_ASSERT(sizeof(tSDOchannel) == 12 && sizeof(tSDOchannelStat) == 20, "SDO channel records");

#endif /* KORVANE_CANLIB_TAVLINK32_H */
