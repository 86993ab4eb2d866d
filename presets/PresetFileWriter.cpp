/*
 * Replaces preset files through a hidden temporary sibling. createTempSibling picks an unused name
 * next to the target, and writeChecked writes the content, flushes it and reads it back. Only
 * after that does replaceFileIn move the temporary file over the target, and any failure deletes
 * the temporary file. replaceIfUnchanged also compares the target with the expected bytes between
 * the write and the swap. isTempFileName and isLeftOverTempFile recognise these names so that
 * stale files can be removed.
 */
#include "presets/PresetFileWriter.h"

#include <random>

namespace
{
const juce::String tempMarker = "_temp";
// One minute in milliseconds.
constexpr juce::int64 leftOverAgeMs = 60 * 1000;

// Most file systems take 255 bytes for a name. A preset's own name may use them all, so the
// temporary file's copy of it is cut short where the whole name would not fit.
constexpr size_t maximumFileNameBytes = 255;
// A 64-bit value written in hexadecimal takes at most 16 digits; createTempSibling reserves room
// for all of them.
constexpr size_t maximumHexDigits = 16;

juce::String shortenedToBytes(const juce::String& text, size_t maximumBytes)
{
    auto shortened = text;
    // Whole characters are dropped one at a time, so no UTF-8 sequence is ever cut in the middle.
    while (shortened.getNumBytesAsUTF8() > maximumBytes)
        shortened = shortened.dropLastCharacters(1);
    return shortened;
}

juce::String randomHexDigits()
{
    // juce::Random is not safe to share between the threads that construct instances.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return juce::String::toHexString(static_cast<juce::int64>(generator()));
}

bool holdsExactly(const juce::File& file, const juce::MemoryBlock& expected)
{
    juce::MemoryBlock actual;
    if (!file.loadFileAsData(actual))
        return false;
    return actual == expected;
}
} // namespace

bool PresetFileWriter::replace(const juce::File& target, const juce::MemoryBlock& content)
{
    if (content.isEmpty() || target == juce::File())
        return false;

    const auto temp = createTempSibling(target);
    if (temp == juce::File())
        return false;

    // The rename runs only after the read-back matched. On either failure the temporary file is
    // deleted and the target stays as it was.
    const bool ok = writeChecked(temp, content) && temp.replaceFileIn(target);
    if (!ok)
        temp.deleteFile();
    return ok;
}

PresetFileWriter::Result PresetFileWriter::replaceIfUnchanged(const juce::File& target,
                                                              const juce::MemoryBlock& content,
                                                              const juce::MemoryBlock& expectedCurrent)
{
    if (content.isEmpty() || target == juce::File())
        return Result::failed;

    const auto temp = createTempSibling(target);
    if (temp == juce::File())
        return Result::failed;

    if (!writeChecked(temp, content))
    {
        temp.deleteFile();
        return Result::failed;
    }

    // This check runs after the temporary file is written, right before the swap. A target that
    // cannot be read counts as changed.
    if (!holdsExactly(target, expectedCurrent))
    {
        temp.deleteFile();
        return Result::targetChanged;
    }

    if (!temp.replaceFileIn(target))
    {
        temp.deleteFile();
        return Result::failed;
    }
    return Result::written;
}

bool PresetFileWriter::isTempFileName(const juce::String& fileName, const juce::String& extension)
{
    if (!fileName.startsWithChar('.') || !fileName.endsWithIgnoreCase(extension))
        return false;

    const auto withoutExtension = fileName.dropLastCharacters(extension.length());
    const auto markerAt = withoutExtension.lastIndexOf(tempMarker);
    // -1 means there is no marker, and the leading dot keeps the marker off index 0. lastIndexOf
    // lets a stem that itself contains "_temp" still match.
    if (markerAt < 1)
        return false;

    const auto digits = withoutExtension.substring(markerAt + tempMarker.length());
    return digits.isNotEmpty() && digits.containsOnly("0123456789abcdefABCDEF");
}

bool PresetFileWriter::isLeftOverTempFile(const juce::File& file, const juce::String& extension,
                                          juce::Time now)
{
    if (!file.existsAsFile() || !isTempFileName(file.getFileName(), extension))
        return false;

    // A modification time in the future gives a negative age, so such a file is not treated as
    // left over.
    return (now - file.getLastModificationTime()).inMilliseconds() >= leftOverAgeMs;
}

juce::File PresetFileWriter::createTempSibling(const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return {};

    // One byte for the leading dot, five for the marker and sixteen for the digits, plus the
    // extension. For example, a 7-byte extension gives 29, which leaves 226 bytes for the stem.
    const auto otherBytes =
        1 + tempMarker.getNumBytesAsUTF8() + maximumHexDigits + target.getFileExtension().getNumBytesAsUTF8();
    const auto stem =
        shortenedToBytes(target.getFileNameWithoutExtension(),
                         otherBytes < maximumFileNameBytes ? maximumFileNameBytes - otherBytes : 0);

    // Eight random names are tried, and any name that already exists is skipped. If all eight
    // exist, an invalid File comes back and the caller writes nothing.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto temp =
            folder.getChildFile("." + stem + tempMarker + randomHexDigits() + target.getFileExtension());
        if (!temp.exists())
            return temp;
    }
    return {};
}

bool PresetFileWriter::writeChecked(const juce::File& file, const juce::MemoryBlock& content)
{
    {
        juce::FileOutputStream out(file);
        if (out.failedToOpen() || !out.write(content.getData(), content.getSize()))
            return false;

        // flush() reports the errors (a full disk among them) that the destructor would swallow.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The file is read back and compared byte for byte, which catches a write that reported
    // success but stored something else.
    return holdsExactly(file, content);
}
