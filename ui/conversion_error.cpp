// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/conversion_error.h"

// Empty or out-of-range text throws too, and the error quotes the input untrimmed.
qint32 toIntegerOrThrow(const QString& text) {
  bool ok = false;
  const qint32 value = text.trimmed().toInt(&ok, 10);
  if (!ok) {
    throw ConversionError(text);
  }
  return value;
}
