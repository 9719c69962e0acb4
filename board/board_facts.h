// Hardware facts of the board: PCI identity, driver request codes, register map.
// The one home of these facts: the library, the simulated board, the tools and the board library
// of the curve demo all include it, so that none reaches into another.
#pragma once

#include <cstdint>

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
inline constexpr uint32_t kWindowSize = 0x200000;  // 2 MB: four access pages
inline constexpr uint32_t kPageSize = 0x80000;     // one access page, 512 KB
inline constexpr uint32_t kPageCount = 4;
inline constexpr uint32_t kLinePitch = 1024;      // bytes per memory line in 8-bit precision
inline constexpr uint32_t kVisiblePixels = 640;   // pixels per line
inline constexpr uint32_t kFieldArea1 = 0x40000;  // offset of field area 1 in 8-bit precision

// Register ports, relative to the I/O base.
inline constexpr uint16_t kRegister0 = 0;            // capture and display
inline constexpr uint16_t kRegister1 = 1;            // memory and camera
inline constexpr uint16_t kRegister2 = 2;            // averaging unit
inline constexpr uint16_t kRegister3 = 3;            // write page
inline constexpr uint16_t kLutAddressRegister = 16;  // 16-bit, entry index in bits 0-9, bit 15 set
inline constexpr uint16_t kLutDataRegister = 18;     // 16-bit, entry value 0-1023
inline constexpr uint16_t kPortRange = 32;           // ports decoded by one board
inline constexpr uint32_t kLutEntries = 1024;

// Register 0.
inline constexpr uint8_t kCaptureStart = 0x01;       // written: start; read: capture running
inline constexpr uint8_t kMemoryFormatMask = 0x06;   // MemoryFormat, bits 1-2
inline constexpr uint8_t kDisplaySourceMask = 0x18;  // 8 live, 16 frame memory, 24 both
inline constexpr uint8_t kAuxImage = 0x20;
inline constexpr uint8_t kPositionCorrectionOff = 0x40;
inline constexpr uint8_t kContinuousCapture = 0x80;  // written with bit 0
inline constexpr uint8_t kFieldToggle = 0x80;        // read: changes every field

// Register 1.
inline constexpr uint8_t kAccessPageMask = 0x03;
inline constexpr uint8_t kBurstCapture = 0x04;
inline constexpr uint8_t kTenBitPrecision = 0x10;
inline constexpr uint8_t kCameraConnect = 0x40;
inline constexpr uint8_t kRegister1Latch = 0x80;  // written 1 with bit 4 or 6 changes; never read

// Register 2.
inline constexpr uint8_t kAveragingCodeMask = 0x47;    // bits 0-2 and 6
inline constexpr uint8_t kNoAveragingUnit = 0x08;      // read: set when no unit is fitted
inline constexpr uint8_t kExtendedCounts = 0x40;       // read: set when counts reach 256
inline constexpr uint8_t kAveragingSync = 0x80;        // read right after a capture start
inline constexpr uint8_t kAveragingWrite = 0x08;       // written with every averaging code
inline constexpr uint8_t kAveragingOff = 0x08;         // code 0 with bit 3: averaging off
inline constexpr uint8_t kAveragingUnitProbe = 0x09;   // written to probe for the unit
inline constexpr uint8_t kExtendedCountsProbe = 0x40;  // written alone to probe for 256
inline constexpr uint8_t kIntegrateCaptureEnd = 0x18;  // written after an integrating capture
// The averaging codes by averaging index: 0 off, 1-8 averaging 2^index frames (7 and 8 on the
// extended unit only), 9 integrating.
inline constexpr uint8_t kAveragingCodes[10] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x45, 0x46, 0x07};
inline constexpr int kAveragingOffIndex = 0;
inline constexpr int kIntegrateIndex = 9;

// Register 3.
inline constexpr uint8_t kWritePageModeMask = 0x07;
inline constexpr uint8_t kWritePagePresent = 0x08;  // read: write-page function fitted
inline constexpr uint8_t kWritePageWrite = 0x08;    // written with every mode
// Write-page modes: 0 off, 2/3 page 0/1 exclusive, 4/5 page 0/1 dual (revision below 5),
// 6/7 page 0/1 in the same bank (revision 5 and above).
inline constexpr int kSameBankRevision = 5;  // also the first revision with the look-up table

// Input look-up table.
inline constexpr uint16_t kLutAddressWrite = 0x8000;  // bit 15, set in every address write
inline constexpr uint16_t kLutMaxLevel = 1023;

// The register image, byte n = register n, as the control panel keeps and saves it: the bits that
// read back from registers 0-3.
inline constexpr uint32_t kRegisterImageMask = 0x0747777E;
inline constexpr uint16_t kRegisters01ReadMask = 0x777E;  // registers 0 and 1 read as one word

// Video timing: fields per second of the board's video input.
inline constexpr double kFieldsPerSecond = 59.94;
// Register-0 reads a program spends waiting for one field change before it gives up.
inline constexpr uint32_t kFieldPollReads = 0x100000;

}  // namespace tessel::board
