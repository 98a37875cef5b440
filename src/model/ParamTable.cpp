#include "model/ParamTable.h"

// clang-format off
const ParamDef g_paramTable[PARAM_COUNT] = {
    // flags read  write addr  default min   max    from     to       name id
    {0x03, 0x81, 0x01, 0x04,     0,   0,     4, nullptr, nullptr, 62202},  //  0 TRIGGER MODE
    {0x03, 0x81, 0x01, 0x05,     0,   0,     1, nullptr, nullptr, 62276},  //  1 TRIGGER SOURCE
    {0x03, 0x81, 0x01, 0x06,     0,   0,     2, nullptr, nullptr, 62275},  //  2 FLASH/VD
    {0x03, 0x81, 0x01, 0x08,     0,   0,   255, nullptr, nullptr, 62201},  //  3 SHUTTER SPEED
    {0x03, 0x81, 0x01, 0x0B,     0,   0,     3, nullptr, nullptr, 62249},  //  4 AGC ON/OFF
    {0x03, 0x81, 0x01, 0x0C,     0,   0,   336, nullptr, nullptr, 62207},  //  5 GAIN LEVEL
    {0x03, 0x81, 0x01, 0x0F,     0,   0,     1, nullptr, nullptr, 62204},  //  6 TRIGGER POLARITY
    {0x03, 0x81, 0x01, 0x11,   976,   0,  1536, nullptr, nullptr, 62240},  //  7 Programable Shutter
    {0x03, 0x81, 0x01, 0x14,     0,   0,     2, nullptr, nullptr, 62238},  //  8 DATA BIT
    {0x03, 0x81, 0x01, 0x15,     1,   0,     1, nullptr, nullptr, 62241},  //  9 VD/FVAL
    {0x03, 0x81, 0x01, 0x16,     1,   0,     1, nullptr, nullptr, 62247},  // 10 HD/LVAL
    {0x03, 0x81, 0x01, 0x17,   128,   0,   255, nullptr, nullptr, 62208},  // 11 BLACK LEVEL
    {0x02, 0x81, 0x01, 0x1C,     0,   0,  1023, nullptr, nullptr, 62242},  // 12 Adjust GAIN
    {0x02, 0x81, 0x01, 0x1D,     0,   0,  1023, nullptr, nullptr, 62283},  // 13 ADJUST GAIN
    {0x03, 0x81, 0x01, 0x1E,     0,   0,     1, nullptr, nullptr, 62246},  // 14 Partial Scan ON/OFF
    {0x03, 0x81, 0x01, 0x1F,     1,   1,  2050, nullptr, nullptr, 62244},  // 15 Partial Scan Start
    {0x03, 0x81, 0x01, 0x20,  2050,   1,  2050, nullptr, nullptr, 62245},  // 16 Partial Scan Width
    {0x03, 0x81, 0x01, 0x23,     0,   0,     1, nullptr, nullptr, 62250},  // 17 GAMMA ON/OFF
    {0x03, 0x81, 0x01, 0x24,   128,   0,   255, nullptr, nullptr, 62271},  // 18 GAMMA LEVEL
    {0x03, 0x81, 0x01, 0x26,   128,   0,   255, nullptr, nullptr, 62269},  // 19 VIDEO LEVEL
    {0x03, 0x81, 0x01, 0x27,     0,   0,     1, nullptr, nullptr, 62273},  // 20 SHARPNESS ON/OFF
    {0x03, 0x81, 0x01, 0x28,   128,   0,   255, nullptr, nullptr, 62270},  // 21 SHARPNESS
    {0x03, 0x81, 0x01, 0x29,     2,   0,     3, nullptr, nullptr, 62251},  // 22 WHITE BALNCE MODE
    {0x03, 0x81, 0x01, 0x2A,   128,   0,   255, nullptr, nullptr, 62252},  // 23 RED GAIN
    {0x03, 0x81, 0x01, 0x2B,   128,   0,   255, nullptr, nullptr, 62253},  // 24 BLUE GAIN
    {0x03, 0x81, 0x01, 0x31,     0,   0,     1, nullptr, nullptr, 62272},  // 25 MASKING ON/OFF
    {0x03, 0x81, 0x01, 0x32,   128,   0,   255, nullptr, nullptr, 62254},  // 26 RED SATURATION
    {0x03, 0x81, 0x01, 0x33,   128,   0,   255, nullptr, nullptr, 62260},  // 27 RED HUE
    {0x03, 0x81, 0x01, 0x34,   128,   0,   255, nullptr, nullptr, 62255},  // 28 CYAN SATURATION
    {0x03, 0x81, 0x01, 0x35,   128,   0,   255, nullptr, nullptr, 62261},  // 29 CY HUE
    {0x03, 0x81, 0x01, 0x36,   128,   0,   255, nullptr, nullptr, 62256},  // 30 GREEN SATURATION
    {0x03, 0x81, 0x01, 0x37,   128,   0,   255, nullptr, nullptr, 62262},  // 31 GREEN HUE
    {0x03, 0x81, 0x01, 0x38,   128,   0,   255, nullptr, nullptr, 62257},  // 32 MA SATURATION
    {0x03, 0x81, 0x01, 0x39,   128,   0,   255, nullptr, nullptr, 62263},  // 33 MA HUE
    {0x03, 0x81, 0x01, 0x3A,   128,   0,   255, nullptr, nullptr, 62258},  // 34 BLUE SATURATION
    {0x03, 0x81, 0x01, 0x3B,   128,   0,   255, nullptr, nullptr, 62264},  // 35 BLUE HUE
    {0x03, 0x81, 0x01, 0x3C,   128,   0,   255, nullptr, nullptr, 62259},  // 36 YE SATU
    {0x03, 0x81, 0x01, 0x3D,   128,   0,   255, nullptr, nullptr, 62265},  // 37 YE HUE
    {0x03, 0x81, 0x01, 0x3E,     0,   0,     0, nullptr, nullptr, 62274},  // 38 PAINT ON/OFF
    {0x03, 0x81, 0x01, 0x3F,     0,   0,   255, nullptr, nullptr, 62266},  // 39 RED PAINT
    {0x03, 0x81, 0x01, 0x40,     0,   0,   255, nullptr, nullptr, 62267},  // 40 GREEN PAINT
    {0x03, 0x81, 0x01, 0x41,     0,   0,   255, nullptr, nullptr, 62268},  // 41 BLUE PAINT
    {0x03, 0x81, 0x01, 0x42,     0,   0,     1, nullptr, nullptr, 62278},  // 42 KNEE
    {0x03, 0x81, 0x01, 0x43,     0,   0,    32, nullptr, nullptr, 62279},  // 43 KNEE POINT
    {0x03, 0x81, 0x01, 0x44,     0,   0,   159, nullptr, nullptr, 62280},  // 44 KNEE SLOPE
    {0x03, 0x81, 0x01, 0x45,     0,   0,     1, nullptr, nullptr, 62286},  // 45 FACTORY SETTING
    {0x03, 0x81, 0x01, 0x46,     2,   0,     2, nullptr, nullptr, 62285},  // 46 USER ADJUST ON/OFF
    {0x03, 0x81, 0x01, 0x48,    32,   0,    64, nullptr, nullptr, 62207},  // 47 GAIN LEVEL
    {0x03, 0x81, 0x01, 0x4A,   128,   0,   255, nullptr, nullptr, 62208},  // 48 BLACK LEVEL
    {0x03, 0x81, 0x01, 0x4B,     1,   0,     1, nullptr, nullptr, 62287},  // 49 WHITE SPOT CORRECTION ON/OFF
    {0x03, 0x81, 0x01, 0x4C,    20,   0,   255, nullptr, nullptr, 62288},  // 50 WHITE SPOT DETECT THRETHOLD
    {0x03, 0x81, 0x01, 0x4D,     0,   0,     1, nullptr, nullptr, 62289},  // 51 WHITE SPOT DETECTION START
    {0x03, 0x81, 0x01, 0x50,     0,   0,     3, nullptr, nullptr, 62284},  // 52 TEST PATTERN
    {0x03, 0x81, 0x01, 0x52,     0,   0,     1, nullptr, nullptr, 62290},  // 53 SHADING CORRECTION ON/OFF
    {0x03, 0x81, 0x01, 0x53,     0,   0,     1, nullptr, nullptr, 62291},  // 54 SHADING DETECTION START
    {0x02, 0x81, 0x01, 0x77,   120,  80,   200, nullptr, nullptr, 62281},  // 55 VSUB
    {0x02, 0x90, 0x10, 0x99,     0,   0,   255, nullptr, nullptr, 62282},  // 56 PIXEL GAIN
    {0x02, 0x90, 0x10, 0x99,     0,   0,   255, nullptr, nullptr, 62282},  // 57 PIXEL GAIN
    {0x02, 0x90, 0x10, 0x99,     0,   0,   255, nullptr, nullptr, 62282},  // 58 PIXEL GAIN
    {0x02, 0x90, 0x10, 0x99,     0,   0,   255, nullptr, nullptr, 62282},  // 59 PIXEL GAIN
    {0x02, 0x90, 0x10, 0x00,     0,   0, 65535, nullptr, nullptr, 62277},  // 60 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x01,     0,   0, 65535, nullptr, nullptr, 62277},  // 61 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x02,     0,   0, 65535, nullptr, nullptr, 62277},  // 62 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x03,     0,   0, 65535, nullptr, nullptr, 62277},  // 63 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x04,     0,   0, 65535, nullptr, nullptr, 62277},  // 64 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x05,     0,   0, 65535, nullptr, nullptr, 62277},  // 65 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x06,     0,   0, 65535, nullptr, nullptr, 62277},  // 66 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x07,     0,   0, 65535, nullptr, nullptr, 62277},  // 67 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x08,     0,   0, 65535, nullptr, nullptr, 62277},  // 68 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x09,     0,   0, 65535, nullptr, nullptr, 62277},  // 69 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x0A,     0,   0, 65535, nullptr, nullptr, 62277},  // 70 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x0B,     0,   0, 65535, nullptr, nullptr, 62277},  // 71 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x0C,     0,   0, 65535, nullptr, nullptr, 62277},  // 72 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x0D,     0,   0, 65535, nullptr, nullptr, 62277},  // 73 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x0E,     0,   0, 65535, nullptr, nullptr, 62277},  // 74 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x0F,     0,   0, 65535, nullptr, nullptr, 62277},  // 75 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x10,     0,   0, 65535, nullptr, nullptr, 62277},  // 76 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x11,     0,   0, 65535, nullptr, nullptr, 62277},  // 77 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x12,     0,   0, 65535, nullptr, nullptr, 62277},  // 78 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x13,     0,   0, 65535, nullptr, nullptr, 62277},  // 79 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x14,     0,   0, 65535, nullptr, nullptr, 62277},  // 80 CAMERA INFORMATIION
    {0x02, 0x90, 0x10, 0x15,     0,   0, 65535, nullptr, nullptr, 62277},  // 81 CAMERA INFORMATIION
    {0x02, 0x81, 0x01, 0x60,     0,   0, 65535, nullptr, nullptr, 62277},  // 82 CAMERA INFORMATIION
    {0x00, 0x00, 0x00, 0x00,     0,   0,     0, nullptr, nullptr, 62231},  // 83 (Reserved)
};
// clang-format on
