/*
 * Reads and writes single device objects, as 32-bit numbers or as Latin-1 texts, and passes the
 * transfer results to the SDO error list. A write given the caller's copy of the device value is
 * skipped when both are equal; otherwise it sends the value, reads the object back into that copy
 * and lists a mismatch. The QVariant overloads pick the text or the number path by the type held.
 * Each call blocks until its transfers have ended or timed out.
 */
#include "comm/single_object.h"

#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "shell/core/runtime_error_numbers.h"

#include <cmath>
#include <limits>
#include <optional>

namespace korvane::comm {

namespace {

double valueTimeout(double timeout) { return timeout < 0 ? commState().shared().Settings.SDOVTimeOut : timeout; }
double textTimeout(double timeout) { return timeout < 0 ? commState().shared().Settings.SDOSTimeOut : timeout; }

// The read buffers start as 255 blanks and a transfer overwrites only their start, so an answer of
// "AB" leaves 253 blanks to strip. Blanks inside the text stay; a buffer of blanks alone gives an
// empty text.
QString withoutTrailingBlanks(const QByteArray& buffer)
{
    qsizetype end = buffer.size();
    while (end > 0 && buffer[end - 1] == ' ')
        --end;
    return QString::fromLatin1(buffer.constData(), end);
}

// The 64-bit argument lets one comparison serve signed and unsigned fields: for std::uint8_t, 300
// fails the maximum of 255 and -1 the minimum of 0.
template <class T>
bool fits(std::int64_t value)
{
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

// A failed transfer into the error list, with the abort code when the module refused it.
void recordResult(std::int32_t key, std::int32_t result, std::int32_t kind)
{
    // The abort code belongs to the channel's last transfer, so it has to be fetched before
    // another one runs there.
    const std::uint32_t abortCode = result == SDO_ERR_ABORTED ? LastAbortCode(key) : 0;
    AddSdoError(key, result, kind, 0, static_cast<std::int32_t>(abortCode));
}

void runtimeError(std::int32_t kind) { AddSdoError(0, 0, kind, 1, 0, shell::OverflowError); }

template <class T>
std::int32_t readNumber(std::int32_t key, T& field, double timeout)
{
    std::int32_t m = 0;
    const std::int32_t r = ReadSdoValue(key, m, valueTimeout(timeout));
    recordResult(key, r, shell::SdoErrorRead);
    // A failed read counts as 0, which fits every field type used here, so only a successful read
    // can leave the field untouched: 40000 for a std::int16_t is listed as a run-time error while
    // the result returned stays 0.
    const std::int32_t stored = r == 0 ? m : 0;
    if (fits<T>(stored))
        field = static_cast<T>(stored);
    else
        runtimeError(shell::SdoErrorRuntime);
    return r;
}

// Round half to even into 32 bits; nothing when it does not fit.
std::optional<std::int32_t> toInt32(double value)
{
    // Rounding comes before the range test, so 2147483647.4 still passes as 2147483647; 2.5 gives
    // 2 and 3.5 gives 4. NaN and infinities must be turned away before the cast, which is
    // undefined for them.
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min()
        || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

// Writes without comparing; `device` (when given) receives the read-back.
template <class T>
std::int32_t writeNumberCore(std::int32_t key, double value, T* device, double timeout, bool* storedFlag = nullptr)
{
    const double t = valueTimeout(timeout);
    const std::optional<std::int32_t> n = toInt32(value);
    if (!n) {
        runtimeError(shell::SdoErrorWrite);
        return 0;
    }
    const std::int32_t r = WriteSdoValue(key, *n, t);
    recordResult(key, r, shell::SdoErrorWrite);
    if (!device || r != 0)
        return r;
    std::int32_t m = 0;
    const std::int32_t r2 = ReadSdoValue(key, m, t);
    recordResult(key, r2, shell::SdoErrorRead);
    // A failed read-back sets the caller's copy to 0, unlike the text path, which then keeps the
    // value sent.
    const std::int32_t stored = r2 == 0 ? m : 0;
    if (!fits<T>(stored)) {
        runtimeError(shell::SdoErrorWrite);
        return r2;
    }
    *device = static_cast<T>(stored);
    // Tells the caller that *device was assigned, which the result cannot show: it is 0 as well
    // when toInt32 refused the value before any transfer, or when the read-back did not fit T.
    if (storedFlag)
        *storedFlag = true;
    // The comparison uses the value before rounding: 2.5 goes out as 2, and reading 2 back is
    // listed as a difference.
    if (r2 == 0 && static_cast<double>(*device) != value)
        AddSdoError(key, OverflowCode, shell::SdoErrorOverflow);
    return r2;
}

template <class T>
std::int32_t writeNumber(std::int32_t key, double value, T* device, double timeout)
{
    // An equal copy saves both transfers. NaN equals nothing, so it goes on to writeNumberCore and
    // is refused there.
    if (device && static_cast<double>(*device) == value)
        return 0;
    return writeNumberCore(key, value, device, timeout);
}

std::int32_t writeTextCore(std::int32_t key, const QString& value, QString* device, double timeout)
{
    const double t = textTimeout(timeout);
    const QByteArray text = value.toLatin1();
    if (text.size() > TextBufferLength) {
        // The transfer buffer holds 255 characters; more would be read past its end.
        return AddSdoError(key, SDO_ERR_LENGTH, shell::SdoErrorWrite);
    }
    const std::int32_t r = WriteSdoString(key, static_cast<std::int32_t>(text.size()), text, t);
    recordResult(key, r, shell::SdoErrorWrite);
    if (!device || r != 0)
        return r;
    // A fresh buffer, so that a text the device shortened shows as shortened.
    QByteArray buffer(TextBufferLength, ' ');
    const std::int32_t r2 = ReadSdoString(key, TextBufferLength, buffer, t);
    recordResult(key, r2, shell::SdoErrorRead);
    *device = r2 == 0 ? withoutTrailingBlanks(buffer) : value;
    if (r2 == 0 && *device != value)
        AddSdoError(key, OverflowCode, shell::SdoErrorOverflow);
    return r2;
}

} // namespace

std::int32_t ReadObject(std::int32_t key, QString& field, double timeout)
{
    QByteArray buffer(TextBufferLength, ' ');
    const std::int32_t r = ReadSdoString(key, TextBufferLength, buffer, textTimeout(timeout));
    recordResult(key, r, shell::SdoErrorRead);
    field = r == 0 ? withoutTrailingBlanks(buffer) : QString();
    return r;
}

std::int32_t ReadObject(std::int32_t key, std::int32_t& field, double timeout) { return readNumber(key, field, timeout); }
std::int32_t ReadObject(std::int32_t key, std::int16_t& field, double timeout) { return readNumber(key, field, timeout); }
std::int32_t ReadObject(std::int32_t key, std::uint8_t& field, double timeout) { return readNumber(key, field, timeout); }

std::int32_t ReadObject(std::int32_t key, QVariant& field, double timeout)
{
    // The type held before the call selects the transfer, so an empty QVariant is read as a
    // number. Numbers come back as double, whatever numeric type was held.
    if (field.typeId() == QMetaType::QString) {
        QString text;
        const std::int32_t r = ReadObject(key, text, timeout);
        field = text;
        return r;
    }
    std::int32_t number = 0;
    const std::int32_t r = ReadObject(key, number, timeout);
    field = static_cast<double>(number);
    return r;
}

std::int32_t WriteObject(std::int32_t key, const QString& value, QString* device, double timeout)
{
    if (device && *device == value)
        return 0;
    return writeTextCore(key, value, device, timeout);
}

std::int32_t WriteObject(std::int32_t key, double value, std::int32_t* device, double timeout)
{
    return writeNumber(key, value, device, timeout);
}
std::int32_t WriteObject(std::int32_t key, double value, std::int16_t* device, double timeout)
{
    return writeNumber(key, value, device, timeout);
}
std::int32_t WriteObject(std::int32_t key, double value, std::uint8_t* device, double timeout)
{
    return writeNumber(key, value, device, timeout);
}
std::int32_t WriteObject(std::int32_t key, double value, double timeout)
{
    return writeNumber<std::int32_t>(key, value, nullptr, timeout);
}

std::int32_t WriteObject(std::int32_t key, const QVariant& value, QVariant* device, double timeout)
{
    const bool text = value.typeId() == QMetaType::QString;
    if (!device)
        return text ? writeTextCore(key, value.toString(), nullptr, timeout)
                    : writeNumberCore<std::int32_t>(key, value.toDouble(), nullptr, timeout);
    // A number never equals a text.
    const bool deviceText = device->typeId() == QMetaType::QString;
    if (text == deviceText && (text ? device->toString() == value.toString() : device->toDouble() == value.toDouble()))
        return 0;
    if (text) {
        QString readBack;
        const std::int32_t r = writeTextCore(key, value.toString(), &readBack, timeout);
        // When the write fails, readBack stays null and *device keeps its old content; when only
        // the read-back fails, readBack holds the text sent.
        if (r == 0 || !readBack.isNull())
            *device = readBack;
        return r;
    }
    std::int32_t readBack = 0;
    bool stored = false;
    const std::int32_t r = writeNumberCore(key, value.toDouble(), &readBack, timeout, &stored);
    if (stored)
        *device = static_cast<double>(readBack);
    return r;
}

} // namespace korvane::comm
