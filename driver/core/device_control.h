#ifndef KORVANE_DRIVER_DEVICE_CONTROL_H
#define KORVANE_DRIVER_DEVICE_CONTROL_H
/*
 * The device-control wire between the CAN interface library and the adapter
 * driver: one control code per CAN core operation, and the byte layout of
 * every request and reply.
 *
 * A request starts with a 16-bit word (node, object handle or register address
 * word); the reply puts the core operation's 16-bit result in its place. Node
 * records and the 8 data bytes follow at byte 2; object records, messages,
 * masks and the identifier follow a 2-byte pad at byte 4. Request and reply of
 * one code share the layout, so one struct describes both. Bytes of a record
 * that the operation does not write come back as they were sent.
 *
 * The NT build takes one buffer for input and output; the 9x build takes two.
 */

#include "driver/core/can_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device type 0x22 (no standard class), any access, buffered transfer. */
#define CAN_CTL_CODE(number) ((uint32_t)(0x22u << 16) | ((uint32_t)(number) << 2))

#define IOCTL_CAN_INP_REG       CAN_CTL_CODE(0x801) /* 0x222004 */
#define IOCTL_CAN_OUT_REG       CAN_CTL_CODE(0x802) /* 0x222008 */
#define IOCTL_CAN_RESET         CAN_CTL_CODE(0x803) /* 0x22200C */
#define IOCTL_CAN_RESTART_NODE  CAN_CTL_CODE(0x804) /* 0x222010 */
#define IOCTL_CAN_OPEN_NODE     CAN_CTL_CODE(0x805) /* 0x222014 */
#define IOCTL_CAN_CLOSE_NODE    CAN_CTL_CODE(0x806) /* 0x222018 */
#define IOCTL_CAN_PUT_OBJ       CAN_CTL_CODE(0x807) /* 0x22201C */
#define IOCTL_CAN_GET_OBJ       CAN_CTL_CODE(0x808) /* 0x222020 */
#define IOCTL_CAN_GET_MSG       CAN_CTL_CODE(0x809) /* 0x222024 */
#define IOCTL_CAN_PUT_MSG       CAN_CTL_CODE(0x80A) /* 0x222028 */
#define IOCTL_CAN_TEST_NODE     CAN_CTL_CODE(0x80B) /* 0x22202C */
#define IOCTL_CAN_OPEN_OBJ      CAN_CTL_CODE(0x80C) /* 0x222030 */
#define IOCTL_CAN_CLOSE_OBJ     CAN_CTL_CODE(0x80D) /* 0x222034 */
#define IOCTL_CAN_TEST_OBJ      CAN_CTL_CODE(0x80E) /* 0x222038 */
#define IOCTL_CAN_SET_OBJ_ID    CAN_CTL_CODE(0x80F) /* 0x22203C */
#define IOCTL_CAN_RQST_OBJ      CAN_CTL_CODE(0x810) /* 0x222040 */
#define IOCTL_CAN_STATUS_NODE   CAN_CTL_CODE(0x811) /* 0x222044 */
#define IOCTL_CAN_STATUS_OBJ    CAN_CTL_CODE(0x812) /* 0x222048 */
#define IOCTL_CAN_PUT_MASK      CAN_CTL_CODE(0x813) /* 0x22204C */
#define IOCTL_CAN_GET_MASK      CAN_CTL_CODE(0x814) /* 0x222050 */
#define IOCTL_CAN_TIMEOUT_NODE  CAN_CTL_CODE(0x815) /* 0x222054 */
#define IOCTL_CAN_TIMEOUT_OBJ   CAN_CTL_CODE(0x816) /* 0x222058 */
#define IOCTL_CAN_CLEAR_FIFO    CAN_CTL_CODE(0x817) /* 0x22205C */
#define IOCTL_CAN_LEVEL_FIFO    CAN_CTL_CODE(0x818) /* 0x222060 */
#define IOCTL_CAN_INTERRUPT     CAN_CTL_CODE(0x819) /* 0x222064, 9x build only */
#define IOCTL_CAN_GET_ENTRIES   CAN_CTL_CODE(0x81A) /* 0x222068, NT build only */
#define IOCTL_CAN_CANCEL_MSG    CAN_CTL_CODE(0x81B) /* 0x22206C */
#define IOCTL_CAN_GET_VERSION   CAN_CTL_CODE(0x840) /* 0x222100 */

/* The driver version the library insists on. */
enum { CAN_DRIVER_VERSION_MAJOR = 1, CAN_DRIVER_VERSION_MINOR = 5 };

/* One word: INP_REG (register word -> value), RESET (register word),
 * RESTART_NODE, CLOSE_NODE, CLOSE_OBJ, CLEAR_FIFO, LEVEL_FIFO (-> result). */
typedef struct tCANwordIo {
    int16_t word;
} tCANwordIo;

/* Two words: OUT_REG (register word, value), RQST_OBJ (object, mode),
 * TIMEOUT_NODE and TIMEOUT_OBJ (node or object, time-out). Reply: result. */
typedef struct tCANwordPairIo {
    int16_t word;
    int16_t value;
} tCANwordPairIo;

/* OPEN_NODE and TEST_NODE: node, tCANnode -> result, tCANnode. */
typedef struct tCANnodeIo {
    int16_t word;
    tCANnode node;
} tCANnodeIo;

/* PUT_OBJ and GET_OBJ: object, 8 data bytes -> result, 8 data bytes. */
typedef struct tCANdataIo {
    int16_t word;
    uint8_t data[8];
} tCANdataIo;

/* GET_MSG, PUT_MSG and CANCEL_MSG: object, pad, tCANmsg -> result, pad, tCANmsg. */
typedef struct tCANmsgIo {
    int16_t word;
    int16_t pad;
    tCANmsg msg;
} tCANmsgIo;

/* OPEN_OBJ and TEST_OBJ: object, pad, tCANobj -> result, pad, tCANobj. */
typedef struct tCANobjIo {
    int16_t word;
    int16_t pad;
    tCANobj obj;
} tCANobjIo;

/* SET_OBJ_ID: object, pad, identifier -> result. */
typedef struct tCANobjIdIo {
    int16_t word;
    int16_t pad;
    uint32_t id;
} tCANobjIdIo;

/* STATUS_NODE: node, tCANnodeStat as held -> result, tCANnodeStat. */
typedef struct tCANnodeStatIo {
    int16_t word;
    tCANnodeStat stat;
} tCANnodeStatIo;

/* STATUS_OBJ: object, tCANobjStat as held -> result, tCANobjStat. */
typedef struct tCANobjStatIo {
    int16_t word;
    tCANobjStat stat;
} tCANobjStatIo;

/* PUT_MASK and GET_MASK: node, pad, tCANmask -> result, pad, tCANmask. */
typedef struct tCANmaskIo {
    int16_t word;
    int16_t pad;
    tCANmask mask;
} tCANmaskIo;

/* INTERRUPT (9x): request IRQ (0 = remove); reply 32-bit result, 0 done or
 * nothing to do, 1 refused. The reply reports 1 byte. */
typedef struct tCANinterruptIo {
    uint32_t result;
} tCANinterruptIo;

/* GET_ENTRIES (NT): four 32-bit entry addresses; no request. */
typedef struct tCANentriesIo {
    uint32_t putObj;
    uint32_t getObj;
    uint32_t putMsg;
    uint32_t getMsg;
} tCANentriesIo;

/* GET_VERSION: no request; reply major, minor. */
typedef struct tCANversionIo {
    uint16_t major;
    uint16_t minor;
} tCANversionIo;

#ifdef __cplusplus
} /* extern "C" */
#endif

KORVANE_LAYOUT_ASSERT(sizeof(tCANwordIo) == 2 && sizeof(tCANwordPairIo) == 4, "word requests");
KORVANE_LAYOUT_ASSERT(sizeof(tCANnodeIo) == 18 && offsetof(tCANnodeIo, node) == 2, "node request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANdataIo) == 10 && offsetof(tCANdataIo, data) == 2, "data request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANmsgIo) == 24 && offsetof(tCANmsgIo, msg) == 4, "message request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANobjIo) == 20 && offsetof(tCANobjIo, obj) == 4, "object request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANobjIdIo) == 8 && offsetof(tCANobjIdIo, id) == 4, "identifier request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANnodeStatIo) == 12 && offsetof(tCANnodeStatIo, stat) == 2, "node status request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANobjStatIo) == 12 && offsetof(tCANobjStatIo, stat) == 2, "object status request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANmaskIo) == 16 && offsetof(tCANmaskIo, mask) == 4, "mask request");
KORVANE_LAYOUT_ASSERT(sizeof(tCANinterruptIo) == 4 && sizeof(tCANentriesIo) == 16 && sizeof(tCANversionIo) == 4,
                      "interrupt, entries and version replies");

#endif /* KORVANE_DRIVER_DEVICE_CONTROL_H */
