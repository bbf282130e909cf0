#pragma once
// Scalar and time types of the host interface, with its fixed sizes.

#include <stdint.h>

typedef char A_char;
typedef uint8_t A_u_char;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef unsigned long long A_u_longlong;
typedef unsigned char A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;
typedef A_long A_AppID;

// Seconds are value / scale: 5 at scale 25 is 0.2 s.
typedef struct {
    A_long value;
    A_u_long scale;
} A_Time;

// Zero is success, so callers can test for any nonzero code.
enum {
    A_Err_NONE = 0,
    A_Err_GENERIC = 1,
    A_Err_STRUCT = 2,
    A_Err_PARAMETER = 3,
    A_Err_ALLOC = 4,
    A_Err_MISSING_SUITE = 13
};

// Our own: the type of a table slot the project never calls. Only its place
// in the table matters.
typedef void (*A_UncalledProc)(void);
