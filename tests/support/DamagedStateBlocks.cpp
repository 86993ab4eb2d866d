/*
 * Builds damaged state blocks for the fuzz tests: each maker takes one valid block and returns a
 * variant broken in one particular way, from raw byte noise to well-formed XML with hostile
 * content. A block is the four bytes "VC2!", a four-byte little-endian length, the XML text and
 * one zero byte, so 100 bytes of text give a 109-byte block with 100 in the length field. Makers
 * that change the XML parse the valid block, edit the element tree through edited and serialise it
 * again, so the header stays consistent and only the content is wrong. makeDamagedBlock picks one
 * entry of the kinds table and returns its bytes together with the kind's name, which the tests
 * show in their failure trace.
 */
#include "support/DamagedStateBlocks.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace fuzz
{
namespace
{
// The block is taken apart here by hand rather than with the plug-in's own reader, so that
// a fault in that reader cannot hide in the test's expectations.
juce::String textOfBlock(const juce::MemoryBlock& block)
{
    // Anything shorter than magic, length field and zero byte has no text at all.
    if (block.getSize() < 9)
        return {};
    // The text is taken as everything between the eight header bytes and the final byte; the
    // length field and the magic are not consulted, so a block with a wrong length field still
    // yields its text here.
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                  static_cast<int>(block.getSize() - 9));
}

std::unique_ptr<juce::XmlElement> xmlOfBlock(const juce::MemoryBlock& block)
{
    // Returns null when the text does not parse, which edited treats as "leave the block as it
    // is".
    return juce::parseXML(textOfBlock(block));
}

juce::String singleLine(const juce::XmlElement& xml)
{
    // One line with no indentation, so the text makers below work on predictable markup.
    return xml.toString(juce::XmlElement::TextFormat().singleLine());
}

// Takes raw bytes rather than a juce::String so that makers can embed invalid UTF-8 or stray zero
// bytes exactly as written.
juce::MemoryBlock blockWithRawText(const void* text, size_t numBytes)
{
    juce::MemoryBlock block;
    block.append("VC2!", 4);
    // The length field counts only the text, not the header or the zero byte, and is stored
    // little-endian on every platform.
    const auto length = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(numBytes));
    block.append(&length, 4);
    block.append(text, numBytes);
    // Appends the string literal's terminator, giving the closing zero byte.
    block.append("", 1);
    return block;
}

// Overwrites bytes 4 to 7 only, so the block must already hold at least eight bytes; the text and
// the zero byte stay where they are.
void setLengthField(juce::MemoryBlock& block, juce::uint32 length)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian(length);
    std::memcpy(static_cast<char*>(block.getData()) + 4, &littleEndian, 4);
}

juce::MemoryBlock randomBytes(Random& random, size_t size)
{
    // The block is sized first and then filled byte by byte from random.byte().
    juce::MemoryBlock block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(random.byte());
    return block;
}

// Some pieces are two- and three-byte UTF-8 sequences, so the reserve is only a hint and the
// string can grow past it.
juce::String randomText(Random& random, int length)
{
    // Printable ASCII with a sprinkling of markup characters and non-ASCII letters.
    static const std::array<const char*, 24> pieces{
        "a", "b", "c", "X", "Y", "Z", "0", "1",  "9", " ", ".",        ",",
        "-", "+", "e", "_", "<", ">", "&", "\"", "'", "/", "\xc3\xa9", "\xe6\x97\xa5"};
    std::string text;
    text.reserve(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i)
        text += random.pick(pieces);
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Collects the PARAM children first, so a caller can remove elements from root while walking this
// separate array.
juce::Array<juce::XmlElement*> paramsOf(juce::XmlElement& root)
{
    juce::Array<juce::XmlElement*> params;
    for (auto* child : root.getChildWithTagNameIterator("PARAM"))
        params.add(child);
    return params;
}

// Null when the root has no PARAM child; every caller checks for that before editing.
juce::XmlElement* randomParam(Random& random, juce::XmlElement& root)
{
    const auto params = paramsOf(root);
    return params.isEmpty() ? nullptr : params[random.below(params.size())];
}

// Strings a lenient number parser might half accept: empty, words, hex, comma decimals, doubled
// signs, spaced digits, entity text and UTF-8 byte sequences.
const std::array<const char*, 22> notNumbers{
    "",    " ",  "loud", "0x10",   "1,5",           "--1",   "+",        ".",
    "e5",  "1e", "1 2",  "true",   "null",          "1.0.0", "\xc2\xbd", "\xd9\xa3",
    "- 3", "3-", "[1]",  "&#x31;", "1\xe2\x80\x8b", "0..5"};

// Values past float or double range, infinities and NaN in several spellings, denormals, negative
// zero and the float limits.
const std::array<const char*, 22> extremeNumbers{
    "inf",   "-inf",       "+inf",         "Infinity",     "-Infinity", "nan",
    "NaN",   "-nan",       "1e39",         "-1e39",        "3.5e38",    "1e308",
    "1e309", "-1e309",     "1e-320",       "4.9e-324",     "1e400000",  "99999999999999999999999999",
    "-0.0",  "0.49999997", "3.4028235e38", "-3.4028235e38"};

// Plain numbers that are off the parameters' steps or outside their ranges, such as half steps,
// fractions and large negatives.
const std::array<const char*, 14> offGridNumbers{"0.5", "2.5", "-4.999", "11.995", "0.005", "1e-7", "-6",
                                                 "100", "-37", "36.004", "4.4999", "0.75",  "6.5",  "-0.5"};

using XmlEdit = std::function<void(Random&, juce::XmlElement&)>;

// Returns the valid block unchanged when it does not parse; otherwise applies the edit and builds
// a fresh block, so header and length field are always correct for the edited text.
juce::MemoryBlock edited(Random& random, const juce::MemoryBlock& valid, const XmlEdit& edit)
{
    auto xml = xmlOfBlock(valid);
    if (xml == nullptr)
        return valid;
    edit(random, *xml);
    return blockWithText(singleLine(*xml));
}

void setRandomValues(Random& random, juce::XmlElement& root, const char* const* values, size_t count)
{
    // Each edit picks its PARAM anew, so the same element can be changed more than once and the
    // last value drawn wins.
    const int edits = random.between(1, 4);
    for (int i = 0; i < edits; ++i)
        if (auto* param = randomParam(random, root))
            param->setAttribute("value", juce::String::fromUTF8(values[random.below(count)]));
}

//==============================================================================
juce::MemoryBlock makeRandomBytes(Random& random, const juce::MemoryBlock&)
{
    // The size is drawn below a limit picked from these four, so short blocks, including ones
    // shorter than a header, are as likely to come up as long ones.
    const std::array<size_t, 4> sizeLimits{9, 64, 512, 8192};
    return randomBytes(random, random.below(random.pick(sizeLimits) + 1));
}

juce::MemoryBlock makeMagicThenRandom(Random& random, const juce::MemoryBlock&)
{
    juce::MemoryBlock block("VC2!", 4);
    // At least four random bytes follow the magic, so the block always has a full, random length
    // field after it.
    const auto rest = randomBytes(random, 4 + random.below(size_t{1024}));
    block.append(rest.getData(), rest.getSize());
    return block;
}

juce::MemoryBlock makeTruncated(Random& random, const juce::MemoryBlock& valid)
{
    auto block = valid;
    // Cuts the valid block off at a random size, which can end inside the header, inside the text
    // or just before the zero byte.
    block.setSize(random.below(valid.getSize()));
    return block;
}

juce::MemoryBlock makeBitFlips(Random& random, const juce::MemoryBlock& valid)
{
    auto block = valid;
    const int flips = random.between(1, 16);
    for (int i = 0; i < flips; ++i)
    {
        const auto at = random.below(block.getSize());
        // Flips one bit of a random byte anywhere in the block: header, text or final zero.
        block[at] = static_cast<char>(block[at] ^ (1 << random.below(8)));
    }
    return block;
}

juce::MemoryBlock makeDamagedHeader(Random& random, const juce::MemoryBlock& valid)
{
    auto block = valid;
    const int edits = random.between(1, 3);
    for (int i = 0; i < edits; ++i)
        block[random.below(size_t{8})] = static_cast<char>(random.byte());
    return block;
}

juce::MemoryBlock makeWrongMagic(Random& random, const juce::MemoryBlock& valid)
{
    static const std::array<const char*, 6> magics{"VC2?", "vc2!", "\0\0\0\0", "VC1!", "!2CV", "VC2 "};
    auto block = valid;
    // Only the first four bytes are replaced; these strings differ from "VC2!" by case, order, a
    // character or zeros.
    std::memcpy(block.getData(), random.pick(magics), 4);
    return block;
}

juce::MemoryBlock makeLengthField(Random& random, const juce::MemoryBlock& valid)
{
    const auto size = static_cast<juce::uint32>(valid.getSize());
    // size - 9 is the value blockWithRawText writes, so one of these twelve choices leaves the
    // block as it was; the others are off by one or eight, zero, the signed and unsigned 32-bit
    // limits, or random.
    const std::array<juce::uint32, 12> lengths{
        0u,          1u,          8u,          size - 9,
        size - 8,    size,        size + 1,    0x7fffffffu,
        0x80000000u, 0xffffffffu, 0x80000001u, static_cast<juce::uint32>(random.next())};
    auto block = valid;
    setLengthField(block, random.pick(lengths));
    return block;
}

juce::MemoryBlock makeOtherRoot(Random& random, const juce::MemoryBlock& valid)
{
    static const std::array<const char*, 10> roots{"Zelk2", "Zel", "ZelkQirEQ", "PARAM", "EXTRA",
                                                   "VC2",   "x",   "Zelk_",     "aZelk", "ZELKS"};
    // Three ways to give the reader a document that is not the plug-in's: a renamed root, a fixed
    // foreign document, or the whole state nested under another root.
    switch (random.below(3))
    {
    case 0:
        // The new tag names are near misses of the expected one: prefixes, suffixes, case changes
        // and other tags of the block.
        return edited(random, valid,
                      [](Random& r, juce::XmlElement& root) { root.setTagName(r.pick(roots)); });
    case 1:
    {
        static const std::array<const char*, 5> documents{
            "<plist version=\"1.0\"><dict><key>a</key></dict></plist>", "<Zelk/>", "<ZELK></ZELK>",
            "<zelk><PARAM id=\"kx_zelk_output_sldr\"/></zelk>", "<?xml version=\"1.0\"?>"};
        const juce::String text(random.pick(documents));
        return blockWithRawText(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    default:
        // The whole state one level down, under another root.
        return edited(random, valid,
                      [](Random&, juce::XmlElement& root)
                      {
                          // The copy is deep, so the original root with all its children ends up
                          // as the only child; root's attributes stay on the renamed outer
                          // element.
                          auto copy = std::make_unique<juce::XmlElement>(root);
                          root.deleteAllChildElements();
                          root.setTagName("Project");
                          root.addChildElement(copy.release());
                      });
    }
}

juce::MemoryBlock makeMissingParams(Random& random, const juce::MemoryBlock& valid)
{
    return edited(random, valid,
                  [](Random& r, juce::XmlElement& root)
                  {
                      // One time in four every PARAM goes; otherwise each is removed by its own
                      // coin toss, so anywhere from none to all may vanish.
                      const bool all = r.oneIn(4);
                      for (auto* param : paramsOf(root))
                          if (all || r.oneIn(2))
                              root.removeChildElement(param, true);
                  });
}

juce::MemoryBlock makeDuplicatedParams(Random& random, const juce::MemoryBlock& valid)
{
    return edited(random, valid,
                  [](Random& r, juce::XmlElement& root)
                  {
                      // Each copy is of a PARAM drawn afresh, so a later copy may duplicate an
                      // earlier one and one id can appear several times with different values.
                      const int copies = r.between(1, 6);
                      for (int i = 0; i < copies; ++i)
                      {
                          auto* original = randomParam(r, root);
                          if (original == nullptr)
                              return;
                          auto* copy = new juce::XmlElement(*original);
                          const std::array<const char*, 6> values{"1", "-3", "nan", "loud", "2.5", "1e39"};
                          copy->setAttribute("value", r.pick(values));
                          // The position can be past the last child, so duplicates land before,
                          // between or after the existing children, and the reader sees the
                          // original and its copy in either order.
                          root.insertChildElement(copy, r.below(root.getNumChildElements() + 1));
                      }
                  });
}

juce::MemoryBlock makeNotNumbers(Random& random, const juce::MemoryBlock& valid)
{
    return edited(random, valid,
                  [](Random& r, juce::XmlElement& root)
                  { setRandomValues(r, root, notNumbers.data(), notNumbers.size()); });
}

juce::MemoryBlock makeExtremeNumbers(Random& random, const juce::MemoryBlock& valid)
{
    return edited(random, valid,
                  [](Random& r, juce::XmlElement& root)
                  { setRandomValues(r, root, extremeNumbers.data(), extremeNumbers.size()); });
}

juce::MemoryBlock makeOffGridNumbers(Random& random, const juce::MemoryBlock& valid)
{
    return edited(random, valid,
                  [](Random& r, juce::XmlElement& root)
                  { setRandomValues(r, root, offGridNumbers.data(), offGridNumbers.size()); });
}

juce::MemoryBlock makeHugeStrings(Random& random, const juce::MemoryBlock& valid)
{
    return edited(random, valid,
                  [](Random& r, juce::XmlElement& root)
                  {
                      // Strings of 4096 to 131072 pieces, each one to three bytes, far beyond any
                      // real value or id.
                      const int huge = r.between(1 << 12, 1 << 17);
                      switch (r.below(5))
                      {
                      // A huge value on a PARAM, an id lengthened by the same text, or a huge
                      // preset name.
                      case 0:
                          if (auto* param = randomParam(r, root))
                              param->setAttribute("value", randomText(r, huge));
                          break;
                      case 1:
                          if (auto* param = randomParam(r, root))
                              param->setAttribute("id",
                                                  param->getStringAttribute("id") + randomText(r, huge));
                          break;
                      case 2:
                      {
                          auto* extra = root.createNewChildElement("EXTRA");
                          extra->setAttribute("id", "kx_zelk_presetname");
                          extra->setAttribute("value", randomText(r, huge));
                          break;
                      }
                      case 3:
                      {
                          // Hundreds to thousands of EXTRA entries with ids drawn from fifty
                          // names, so most ids repeat many times, all placed before the real
                          // children.
                          const int count = r.between(100, 3000);
                          for (int i = 0; i < count; ++i)
                          {
                              auto* extra = new juce::XmlElement("EXTRA");
                              extra->setAttribute("id", "kx_zelk_" + juce::String(r.below(50)));
                              extra->setAttribute("value", i);
                              root.prependChildElement(extra);
                          }
                          break;
                      }
                      default:
                      {
                          const auto params = paramsOf(root);
                          // Copies of existing PARAMs placed before the originals, so each
                          // original id may be preceded by many copies with the same id.
                          const int count = params.isEmpty() ? 0 : r.between(100, 3000);
                          for (int i = 0; i < count; ++i)
                              root.prependChildElement(new juce::XmlElement(*params[r.below(params.size())]));
                          break;
                      }
                      }
                  });
}

juce::MemoryBlock makeOddStructure(Random& random, const juce::MemoryBlock& valid)
{
    const auto edit = [](Random& r, juce::XmlElement& root)
    {
        auto* param = randomParam(r, root);
        if (param == nullptr)
            return;

        // Nine structural faults on one PARAM: missing id or value, a nested PARAM, text content,
        // an EXTRA sharing its id, binary attributes, a copy of the whole root, an uppercased id,
        // or a lowercase tag.
        switch (r.below(9))
        {
        case 0:
            param->removeAttribute("id");
            break;
        case 1:
            param->removeAttribute("value");
            break;
        case 2:
            param->createNewChildElement("PARAM")->setAttribute("value", "nan");
            break;
        case 3:
            param->addTextElement("12");
            break;
        case 4:
        {
            // A setting stored under a parameter's id.
            auto* extra = root.createNewChildElement("EXTRA");
            extra->setAttribute("id", param->getStringAttribute("id"));
            extra->setAttribute("value", "nan");
            break;
        }
        case 5:
        {
            // Binary attributes: the framework's tree reader decodes "base64:" names.
            const auto value = param->getStringAttribute("value");
            param->removeAttribute("value");
            // The base64 text is either well formed or not decodable, and half the time the plain
            // value attribute is put back beside it.
            param->setAttribute("base64:value", r.oneIn(2) ? juce::String("AAAAAA==") : juce::String("%%%"));
            if (r.oneIn(2))
                param->setAttribute("value", value);
            break;
        }
        case 6:
            // The copy is taken before it is added, so the root ends up holding one nested copy of
            // itself, not an endless chain.
            root.addChildElement(new juce::XmlElement(root));
            break;
        case 7:
            param->setAttribute("id", param->getStringAttribute("id").toUpperCase());
            param->setAttribute("value", "nan");
            break;
        default:
            param->setTagName("param");
            param->setAttribute("value", "inf");
            break;
        }
    };
    return edited(random, valid, edit);
}

// Duplicated attributes cannot be made through XmlElement, so the text is edited.
juce::MemoryBlock makeDuplicatedAttributes(Random& random, const juce::MemoryBlock& valid)
{
    auto text = textOfBlock(valid);
    const std::array<const char*, 6> extras{
        " value=\"nan\"",  " value=\"inf\"", " id=\"kx_zelk_output_sldr\"",
        " value=\"loud\"", " id=\"\"",       " value=\"-1e39\""};
    const int edits = random.between(1, 4);
    for (int i = 0; i < edits; ++i)
    {
        // Searches for the next self-closing end from a random offset; indexOf returns -1 when
        // none follows, and the check skips that case. For an empty text jmax keeps the offset at
        // zero.
        const auto at = text.indexOf(random.between(0, juce::jmax(0, text.length() - 1)), "/>");
        if (at > 0)
            text = text.substring(0, at) + random.pick(extras) + text.substring(at);
    }
    return blockWithText(text);
}

juce::MemoryBlock makeTextMutations(Random& random, const juce::MemoryBlock& valid)
{
    static const std::array<const char*, 24> tokens{"<",
                                                    ">",
                                                    "/>",
                                                    "&",
                                                    "&amp;",
                                                    "&#0;",
                                                    "&#x110000;",
                                                    "&#xFFFFFFFF;",
                                                    "&#-1;",
                                                    "&unknown;",
                                                    "\"",
                                                    "'",
                                                    "<!--",
                                                    "-->",
                                                    "<![CDATA[",
                                                    "]]>",
                                                    "<?pi x?>",
                                                    "</Zelk>",
                                                    "<Zelk>",
                                                    "\xc3",
                                                    "\xff\xfe",
                                                    "\xed\xa0\x80",
                                                    "\xf4\x90\x80\x80",
                                                    "="};

    const auto valueText = textOfBlock(valid);
    // Works on the raw UTF-8 bytes so that erasing or overwriting can split multi-byte characters
    // and leave invalid sequences.
    std::string text(valueText.toRawUTF8());
    const int edits = random.between(1, 8);
    // The loop stops early once erasing has emptied the text, since no position could then be
    // drawn.
    for (int i = 0; i < edits && !text.empty(); ++i)
    {
        // Four mutations at a random byte: erase up to 64 bytes (erase stops at the end), insert a
        // token, repeat up to 200 bytes in place, or overwrite one byte.
        const auto at = random.below(text.size());
        switch (random.below(4))
        {
        case 0:
            text.erase(at, random.below(size_t{64}) + 1);
            break;
        case 1:
            text.insert(at, random.pick(tokens));
            break;
        case 2:
            text.insert(at, text.substr(at, random.below(size_t{200}) + 1));
            break;
        default:
            text[at] = static_cast<char>(random.byte());
            break;
        }
    }
    return blockWithRawText(text.data(), text.size());
}

juce::MemoryBlock makeDeepNesting(Random& random, const juce::MemoryBlock&)
{
    // Up to a million nested elements, left unclosed half the time, so a reader that recurses per
    // level or waits for the closing tags is tested at both.
    const std::array<int, 5> depths{100, 1000, 10000, 100000, 1000000};
    const int depth = random.pick(depths);
    const bool closed = random.oneIn(2);

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Zelk>";
    // Each level adds seven bytes for the opening tag and eight for the closing one, so the
    // reserve covers the opening half and the string grows for the rest.
    text.reserve(static_cast<size_t>(depth) * 8 + 64);
    for (int i = 0; i < depth; ++i)
        text += "<PARAM>";
    if (closed)
        for (int i = 0; i < depth; ++i)
            text += "</PARAM>";
    text += "</Zelk>";
    return blockWithRawText(text.data(), text.size());
}

juce::MemoryBlock makeEntityBomb(Random& random, const juce::MemoryBlock&)
{
    // The third DOCTYPE expands six levels of ten references each to a 30-character string, so one
    // reference to a stands for ten to the sixth times 30, thirty million characters.
    static const std::array<const char*, 5> doctypes{
        // An entity that names itself.
        "<!DOCTYPE Zelk [<!ENTITY a \"&a;\">]>",
        // Two that name each other.
        "<!DOCTYPE Zelk [<!ENTITY a \"x&b;\"> <!ENTITY b \"y&a;\">]>",
        // Exponential growth ("billion laughs").
        "<!DOCTYPE Zelk [<!ENTITY a \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"> <!ENTITY b "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"> <!ENTITY c \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"> <!ENTITY d "
        "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"> <!ENTITY e \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"> <!ENTITY f "
        "\"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"> <!ENTITY g \"lollollollollollollollollollol\">]>",
        // A file outside the block.
        "<!DOCTYPE Zelk SYSTEM \"/etc/passwd\">",
        "<!DOCTYPE Zelk [<!ENTITY % p SYSTEM \"/etc/hostname\"> %p;]>"};

    // The entity is used in both the output PARAM's value and the preset name, so a reader that
    // expands entities meets it in both places.
    const juce::String text = juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ") +
                              random.pick(doctypes) +
                              "<Zelk><PARAM id=\"kx_zelk_output_sldr\" value=\"&a;\"/>"
                              "<EXTRA id=\"kx_zelk_presetname\" value=\"&a;\"/></Zelk>";
    return blockWithRawText(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock makeTrailingBytes(Random& random, const juce::MemoryBlock& valid)
{
    auto block = valid;
    const auto tail = randomBytes(random, random.below(size_t{256}) + 1);
    // Half the time the random tail simply follows the zero byte, outside what the length field
    // counts.
    if (random.oneIn(2))
    {
        block.append(tail.getData(), tail.getSize());
    }
    else
    {
        // Inside the counted length, after a zero byte.
        block.removeSection(block.getSize() - 1, 1);
        block.append("", 1);
        block.append(tail.getData(), tail.getSize());
        // Here the field is set to size - 8, counting text, inner zero and tail; with 100 bytes of
        // text and a 10-byte tail the block is 119 bytes and the field reads 111, and the last
        // byte is random rather than zero.
        setLengthField(block, static_cast<juce::uint32>(block.getSize() - 8));
    }
    return block;
}

struct Kind
{
    // Shown in the test's trace so that a failure names the kind of damage.
    const char* name;
    juce::MemoryBlock (*make)(Random&, const juce::MemoryBlock&);
};

// Makers that ignore the valid block build their bytes from nothing; the others all start from the
// block passed in.
const std::array<Kind, 21> kinds{{{"random bytes", makeRandomBytes},
                                  {"magic then random bytes", makeMagicThenRandom},
                                  {"truncated", makeTruncated},
                                  {"bit flips", makeBitFlips},
                                  {"damaged header", makeDamagedHeader},
                                  {"wrong magic", makeWrongMagic},
                                  {"length field", makeLengthField},
                                  {"other root", makeOtherRoot},
                                  {"missing PARAM children", makeMissingParams},
                                  {"duplicated PARAM children", makeDuplicatedParams},
                                  {"values that are no numbers", makeNotNumbers},
                                  {"infinities and extreme numbers", makeExtremeNumbers},
                                  {"values off the grid or out of range", makeOffGridNumbers},
                                  {"huge strings", makeHugeStrings},
                                  {"odd structure", makeOddStructure},
                                  {"duplicated attributes", makeDuplicatedAttributes},
                                  {"text mutations", makeTextMutations},
                                  {"deep nesting", makeDeepNesting},
                                  {"entity bomb", makeEntityBomb},
                                  {"trailing bytes", makeTrailingBytes},
                                  {"bit flips", makeBitFlips}}};
} // namespace

juce::MemoryBlock blockWithText(const juce::String& xmlText)
{
    // Passes the text's UTF-8 bytes without their terminator, since blockWithRawText adds the zero
    // byte itself.
    return blockWithRawText(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}

DamagedBlock makeDamagedBlock(Random& random, const juce::MemoryBlock& validBlock)
{
    // The kind is drawn first and the maker then uses the same generator, so one seed fixes both
    // the kind and its damage.
    const auto& kind = random.pick(kinds);
    return {kind.make(random, validBlock), kind.name};
}
} // namespace fuzz
