/*
 * Maps a tape command's result to the matching tape exception and appends the operation's context
 * to its message. Results without one of the five listed sense keys, TS_Aborted among them, return
 * normally.
 */
#include "backup/media/tape_device.h"

void CheckTapeResult(int result, const QString& context) {
  // Bit 7 is masked off because it only marks a file mark read, so a result of 0x83 still raises a
  // medium error.
  switch (result & 0x7F) {
    case TS_MediumError: throw TPT_MediumError(QStringLiteral("Medium error ") + context);
    case TS_HardwareError: throw TPT_HardwareError(QStringLiteral("Hardware error ") + context);
    case TS_UnitAttention: throw TPT_UnitAttention(QStringLiteral("Unit needs attention ") + context);
    case TS_DataProtect: throw TPT_DataProtection(QStringLiteral("Write protection ") + context);
    case TS_VolumeOverflow: throw TPT_TapeFull(QStringLiteral("Volume full ") + context);
    default: break;
  }
}
