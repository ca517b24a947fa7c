#ifndef KORVANE_DRIVER_CAN_RECORDS_H
#define KORVANE_DRIVER_CAN_RECORDS_H
/*
 * Records that cross the boundary between the CAN interface library and the
 * adapter driver, the object-handle numbering and the driver's result codes.
 *
 * Plain C so that the library's public header can include it. Every record is
 * little-endian, owned by the caller and filled in place; the offsets and sizes
 * are part of the wire between library and driver and are checked below.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Nodes 1..4 (one 82527 each), 15 message objects per node; message 15 is the
 * double-buffered receive-only object. handle = (node - 1) * 15 + message. */
enum {
    CAN_NODE_COUNT = 4,
    CAN_MSGS_PER_NODE = 15,
    CAN_OBJECT_COUNT = CAN_NODE_COUNT * CAN_MSGS_PER_NODE,
    CAN_MAX_FIFO_DEPTH = 4500,
    CAN_MAX_DATA = 8
};

/* Node parameters (OpenCANnode, TestCANnode). */
typedef struct tCANnode {
    int16_t base;    /* high byte: parallel-port index 0..3; low byte cleared by the driver */
    int16_t intMode; /* 0 polled; 1 IE, 2 IE+SIE, 3 IE+EIE, 4 IE+SIE+EIE */
    int16_t brp;     /* bit timing 0, bits 5..0 */
    int16_t sjw;     /* bit timing 0, bit 6 */
    int16_t tseg1;   /* bit timing 1, bits 3..0 */
    int16_t tseg2;   /* bit timing 1, bits 6..4 */
    int16_t spl;     /* bit timing 1, bit 7 */
    int16_t clkDiv;  /* CPU interface register, bits 6..5 */
} tCANnode;

/* Object parameters (OpenCANobj, TestCANobj). */
typedef struct tCANobj {
    uint32_t id;         /* 11 or 29 bits */
    uint8_t length;      /* 0..8, larger is taken as 8 */
    uint8_t extended;    /* bit 0: 29-bit identifier */
    int16_t direction;   /* bit 0: 1 transmit, 0 receive */
    int16_t fifoMode;    /* bit 0: served by the interrupt routine (interrupt-mode nodes only) */
    int16_t requestMode; /* see OpenCANobj / RqstCANobj */
    int16_t fifoDepth;   /* 1..4500, used only in FIFO mode */
    int16_t reserved;
} tCANobj;

/* One frame (GetCANmsg, GetCANmsgTm, PutCANmsg). */
typedef struct tCANmsg {
    uint32_t id;
    uint8_t length;      /* 0..8 */
    uint8_t extended;    /* send: non-zero = 29 bit; receive: 4 = 29 bit, 0 = 11 bit */
    uint8_t data[8];
    uint8_t reserved[2];
    uint32_t timeStamp;  /* receive: time in 0.1 ms when taken from the controller */
} tCANmsg;

/* Acceptance masks of one node (PutCANmask, GetCANmask); 1 = bit must match. */
typedef struct tCANmask {
    uint16_t stdMask;    /* 11 bits */
    uint8_t reserved[2];
    uint32_t extMask;    /* 29 bits */
    uint32_t msg15Mask;  /* 29 bits, extended layout */
} tCANmask;

/* Node status (StatusCANnode): a zero field asks for the driver's value. */
typedef struct tCANnodeStat {
    int16_t status;
    int16_t latched;
    int16_t timeout;
    int16_t overflowMask; /* bit n: FIFO of message n overflowed */
    int16_t lostMask;     /* bit n: controller lost a frame of message n */
} tCANnodeStat;

/* Object status (StatusCANobj): a zero field asks for the driver's value. */
typedef struct tCANobjStat {
    int16_t control;      /* message control 0 */
    int16_t freeEntries;
    int16_t timeout;
    int16_t overflow;
    int16_t lost;
} tCANobjStat;

/* Results of the core operations (0 = success, or a count where documented). */
enum {
    CAN_ERR_NODE_NOT_OPEN = -10,
    CAN_ERR_NO_NODE_PARAM = -11,
    CAN_ERR_NODE_OPEN = -12,
    CAN_ERR_NODE_MEMORY = -13,
    CAN_ERR_RESET_TIMEOUT = -14,
    CAN_ERR_NO_CONTROLLER = -15,
    CAN_ERR_NO_INTERRUPT = -16, /* the node's interrupt could not be connected */
    CAN_ERR_OBJ_NOT_OPEN = -100,
    CAN_ERR_NO_OBJ_PARAM = -101,
    CAN_ERR_OBJ_OPEN = -102,
    CAN_ERR_OBJ_MEMORY = -103,
    CAN_ERR_FIFO_MEMORY = -104,
    CAN_ERR_OBJ_INSTALL = -105,
    CAN_ERR_NOT_RECEIVE = -107,
    CAN_ERR_NOT_TRANSMIT = -108,
    CAN_ERR_MSG15_REQUEST = -109,
    CAN_ERR_NO_OUTPUT = -110,
    CAN_ERR_NO_INPUT = -111,
    CAN_ERR_NO_CONTROL = -112
};

#ifdef __cplusplus
} /* extern "C" */
#define KORVANE_LAYOUT_ASSERT(cond, what) static_assert(cond, what)
#else
#define KORVANE_LAYOUT_ASSERT(cond, what) _Static_assert(cond, what)
#endif

KORVANE_LAYOUT_ASSERT(sizeof(tCANnode) == 16, "tCANnode is 16 bytes");
KORVANE_LAYOUT_ASSERT(offsetof(tCANnode, intMode) == 2 && offsetof(tCANnode, brp) == 4
                          && offsetof(tCANnode, sjw) == 6 && offsetof(tCANnode, tseg1) == 8
                          && offsetof(tCANnode, tseg2) == 10 && offsetof(tCANnode, spl) == 12
                          && offsetof(tCANnode, clkDiv) == 14,
                      "tCANnode offsets");
KORVANE_LAYOUT_ASSERT(sizeof(tCANobj) == 16, "tCANobj is 16 bytes");
KORVANE_LAYOUT_ASSERT(offsetof(tCANobj, length) == 4 && offsetof(tCANobj, extended) == 5
                          && offsetof(tCANobj, direction) == 6 && offsetof(tCANobj, fifoMode) == 8
                          && offsetof(tCANobj, requestMode) == 10 && offsetof(tCANobj, fifoDepth) == 12
                          && offsetof(tCANobj, reserved) == 14,
                      "tCANobj offsets");
KORVANE_LAYOUT_ASSERT(sizeof(tCANmsg) == 20, "tCANmsg is 20 bytes");
KORVANE_LAYOUT_ASSERT(offsetof(tCANmsg, length) == 4 && offsetof(tCANmsg, extended) == 5
                          && offsetof(tCANmsg, data) == 6 && offsetof(tCANmsg, reserved) == 14
                          && offsetof(tCANmsg, timeStamp) == 16,
                      "tCANmsg offsets");
KORVANE_LAYOUT_ASSERT(sizeof(tCANmask) == 12, "tCANmask is 12 bytes");
KORVANE_LAYOUT_ASSERT(offsetof(tCANmask, extMask) == 4 && offsetof(tCANmask, msg15Mask) == 8,
                      "tCANmask offsets");
KORVANE_LAYOUT_ASSERT(sizeof(tCANnodeStat) == 10 && offsetof(tCANnodeStat, lostMask) == 8,
                      "tCANnodeStat is five words");
KORVANE_LAYOUT_ASSERT(sizeof(tCANobjStat) == 10 && offsetof(tCANobjStat, lost) == 8,
                      "tCANobjStat is five words");

#endif /* KORVANE_DRIVER_CAN_RECORDS_H */
