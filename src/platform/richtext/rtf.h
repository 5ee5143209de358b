// The layer's own RTF reader and writer.
#pragma once

#include <QByteArray>
#include <QStringList>

class RichDocument;

// Reads RTF into an (empty) document. Never fails outright: unknown
// destinations are skipped, malformed input loads what can be read, and
// `warnings` (when given) says what was left out.
void ReadRtf(const QByteArray& rtf, RichDocument& doc, QStringList* warnings = nullptr);

// Writes the document as RTF (Windows-1252 with \u escapes for the rest).
// Merge fields are written as MERGEFIELD fields whose result shows «name»,
// with the field's number in an ignorable group just before the field.
// A picture whose data the document no longer holds cannot be written: it is
// named in `missing` (when given) instead.
QByteArray WriteRtf(const RichDocument& doc, QStringList* missing = nullptr);
