// Hardware facts of the board: PCI identity, driver request codes, register map. The register
// bits and the frame memory's geometry are the public header's (lib/tessel_registers.h), named
// here for C++.
// The one home of these facts: the library, the simulated board, the tools and the board library
// of the curve demo all include it, so that none reaches into another.
#pragma once

#include <cstdint>

#include "lib/tessel_registers.h"

namespace tessel::board {

// PCI identity.
inline constexpr uint16_t kVendorId = 0x1D7A;             // BoardVendorId
inline constexpr uint16_t kDeviceId = 0x0A5C;             // BoardDeviceId
inline constexpr uint32_t kPciIdentity = 0x0A5C1D7A;      // configuration dword 0
inline constexpr uint32_t kPciConfigAddressPort = 0xCF8;  // mechanism #1 address port
inline constexpr uint32_t kPciConfigDataPort = 0xCFC;     // mechanism #1 data port
inline constexpr uint32_t kPciBar0 = 0x10;                // frame memory, physical base
inline constexpr uint32_t kPciBar1 = 0x14;                // I/O base, bit 0 = I/O space

// Driver device names and requests. Every request carries a DriverRequest block.
inline constexpr const char* kNtDeviceName = "\\\\.\\TSDEV";
inline constexpr const char* kVxdDeviceName = "\\\\.\\TSVXD32.VXD";
inline constexpr const char* kDriverFileName = "TSDEV.SYS";
inline constexpr uint32_t kMapFrameMemory = 0x9C406804;    // -1, device id, index -> window
inline constexpr uint32_t kUnmapFrameMemory = 0x9C406808;  // window
inline constexpr uint32_t kReadBaseAddress = 0x9C406818;   // device id, index, 0 memory / 1 I/O
inline constexpr uint32_t kReadPciConfig = 0x9C40681C;     // device id, index, offset
inline constexpr uint32_t kInPort8 = 0x9C406890;           // port -> byte
inline constexpr uint32_t kInPort16 = 0x9C406850;          // port -> word
inline constexpr uint32_t kInPort32 = 0x9C406810;          // port -> dword
inline constexpr uint32_t kOutPort8 = 0x9C40688C;          // port, value
inline constexpr uint32_t kOutPort16 = 0x9C40684C;         // port, value (low 16 bits)
inline constexpr uint32_t kVxdMapPhysical = 1;             // physical base, size, flags -> linear
inline constexpr uint32_t kVxdUnmap = 2;                   // linear
inline constexpr uint32_t kVxdMapFlags = 0x80000400;

// Frame memory window.
inline constexpr uint32_t kWindowSize = TESSEL_WINDOW_SIZE;  // 2 MB: four access pages
inline constexpr uint32_t kPageSize = TESSEL_PAGE_SIZE;      // one access page, 512 KB
inline constexpr uint32_t kPageCount = 4;
inline constexpr uint32_t kLinePitch = TESSEL_LINE_PITCH;       // bytes per memory line in 8-bit precision
inline constexpr uint32_t kVisiblePixels = TESSEL_FRAME_WIDTH;  // pixels per line
inline constexpr uint32_t kFieldArea1 = TESSEL_FIELD_AREA_1;    // offset of field area 1 in 8-bit precision

// Register ports, relative to the I/O base.
inline constexpr uint16_t kRegister0 = TESSEL_REG_CAPTURE;     // capture and display
inline constexpr uint16_t kRegister1 = TESSEL_REG_MEMORY;      // memory and camera
inline constexpr uint16_t kRegister2 = TESSEL_REG_AVERAGING;   // averaging unit
inline constexpr uint16_t kRegister3 = TESSEL_REG_WRITE_PAGE;  // write page
inline constexpr uint16_t kLutAddressRegister =
    TESSEL_REG_LUT_ADDRESS;  // 16-bit, entry index in bits 0-9, bit 15 set
inline constexpr uint16_t kLutDataRegister = TESSEL_REG_LUT_DATA;  // 16-bit, entry value 0-1023
inline constexpr uint16_t kPortRange = 32;                         // ports decoded by one board
inline constexpr uint32_t kLutEntries = 1024;

// Register 0.
inline constexpr uint8_t kCaptureStart = TESSEL_REG0_CAPTURE_START;  // written: start; read: capture running
inline constexpr uint8_t kMemoryFormatMask = TESSEL_REG0_MEMORY_FORMAT;    // MemoryFormat, bits 1-2
inline constexpr uint8_t kDisplaySourceMask = TESSEL_REG0_DISPLAY_SOURCE;  // 8 live, 16 frame memory, 24 both
inline constexpr uint8_t kAuxImage = TESSEL_REG0_AUX_IMAGE;
inline constexpr uint8_t kPositionCorrectionOff = TESSEL_REG0_POSITION_CORRECTION_OFF;
inline constexpr uint8_t kContinuousCapture = TESSEL_REG0_CONTINUOUS;   // written with bit 0
inline constexpr uint8_t kFieldToggle = TESSEL_REG0_FIELD_TOGGLE_READ;  // read: changes every field

// Register 1.
inline constexpr uint8_t kAccessPageMask = TESSEL_REG1_ACCESS_PAGE;
inline constexpr uint8_t kBurstCapture = TESSEL_REG1_BURST;
inline constexpr uint8_t kTenBitPrecision = TESSEL_REG1_TEN_BIT;
inline constexpr uint8_t kCameraConnect = TESSEL_REG1_CAMERA_CONNECT;
inline constexpr uint8_t kRegister1Latch =
    TESSEL_REG1_LATCH;  // written 1 with bit 4 or 6 changes; never read

// Register 2.
inline constexpr uint8_t kAveragingCodeMask = TESSEL_REG2_CODE;        // bits 0-2 and 6
inline constexpr uint8_t kNoAveragingUnit = TESSEL_REG2_NO_UNIT_READ;  // read: set when no unit is fitted
inline constexpr uint8_t kExtendedCounts = TESSEL_REG2_EXTENDED_READ;  // read: set when counts reach 256
inline constexpr uint8_t kAveragingSync = TESSEL_REG2_SYNC_READ;       // read right after a capture start
inline constexpr uint8_t kAveragingWrite = TESSEL_REG2_WRITE;          // written with every averaging code
inline constexpr uint8_t kAveragingOff =
    TESSEL_AVERAGING_OFF | TESSEL_REG2_WRITE;                           // code 0 with bit 3: averaging off
inline constexpr uint8_t kAveragingUnitProbe = TESSEL_REG2_UNIT_PROBE;  // written to probe for the unit
inline constexpr uint8_t kExtendedCountsProbe = TESSEL_REG2_EXTENDED_PROBE;  // written alone to probe for 256
inline constexpr uint8_t kIntegrateCaptureEnd =
    TESSEL_REG2_INTEGRATE_END;  // written after an integrating capture
// The averaging codes by averaging index: 0 off, 1-8 averaging 2^index frames (7 and 8 on the
// extended unit only), 9 integrating.
inline constexpr uint8_t kAveragingCodes[10] = {
    TESSEL_AVERAGING_OFF, TESSEL_AVERAGING_2,        TESSEL_AVERAGING_4,  TESSEL_AVERAGING_8,
    TESSEL_AVERAGING_16,  TESSEL_AVERAGING_32,       TESSEL_AVERAGING_64, TESSEL_AVERAGING_128,
    TESSEL_AVERAGING_256, TESSEL_AVERAGING_INTEGRATE};
inline constexpr int kAveragingOffIndex = 0;
inline constexpr int kIntegrateIndex = 9;

// Register 3.
inline constexpr uint8_t kWritePageModeMask = TESSEL_REG3_MODE;
inline constexpr uint8_t kWritePagePresent = TESSEL_REG3_PRESENT_READ;  // read: write-page function fitted
inline constexpr uint8_t kWritePageWrite = TESSEL_REG3_WRITE;           // written with every mode
// Write-page modes: 0 off, 2/3 page 0/1 exclusive, 4/5 page 0/1 dual (revision below 5),
// 6/7 page 0/1 in the same bank (revision 5 and above).
inline constexpr int kSameBankRevision = 5;  // also the first revision with the look-up table

// Input look-up table.
inline constexpr uint16_t kLutAddressWrite = TESSEL_LUT_ADDRESS_WRITE;  // bit 15, set in every address write
inline constexpr uint16_t kLutMaxLevel = TESSEL_LUT_MAX_LEVEL;

// The register image, byte n = register n, as the control panel keeps and saves it: the bits that
// read back from registers 0-3.
inline constexpr uint32_t kRegisterImageMask = 0x0747777E;
inline constexpr uint16_t kRegisters01ReadMask = 0x777E;  // registers 0 and 1 read as one word

// Video timing: fields per second of the board's video input.
inline constexpr double kFieldsPerSecond = 59.94;
// Register-0 reads a program spends waiting for one field change before it gives up.
inline constexpr uint32_t kFieldPollReads = 0x100000;

}  // namespace tessel::board
