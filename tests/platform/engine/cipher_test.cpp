// The data cipher: round trips, refusal of damaged, truncated and foreign data, and files
// enciphered in place.
#include <cstring>
#include <string>

#include "testkit/testkit.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/cipher.h"

namespace {

class cipher_test_t : public host_fixture_t {};

// Gives the text of the newest error, or an empty string if there is none. The log is read in
// order, so the last match wins.
std::string last_error()
{
    std::string last;
    for (const log_line_t& l : log_lines())
        if (l.level == msg_error) last = l.text;
    return last;
}

std::string bytes_of(const cipher_buf_t* b)
{
    // The length is passed explicitly, so zero bytes inside the text survive. A null buffer
    // becomes a readable text, and a failed check reports it instead of crashing.
    return b ? std::string(b->data, b->length) : std::string("(null)");
}

TEST_F(cipher_test_t, buffers_decipher_to_what_was_enciphered)
{
    struct row_t { const char* name; std::string plain; };
    const row_t rows[] = {
        {"empty", ""},
        {"score_line_with_its_zero", std::string("42|1200|0|||\0", 13)},
        {"every_byte", [] {
             // All 256 byte values, zero included, show that the cipher handles binary data and
             // not just text.
             std::string s;
             for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
             return s;
         }()},
        {"long_text", std::string(10000, 'x')},
    };
    cipher_key_t* key = cipher_key_gen(7);
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        cipher_buf_t* sealed = cipher_buf(r.plain.data(), static_cast<u32>(r.plain.size()), key);
        ASSERT_NE(sealed, nullptr);
        // Enciphering adds the header and nothing else; there is no padding, even for an empty
        // text.
        EXPECT_EQ(sealed->length, r.plain.size() + cipher_header_size);
        // Shorter texts are left out: the empty one would be found at position 0, and a very short
        // one could turn up in the output by chance.
        if (r.plain.size() >= 16) {
            EXPECT_EQ(bytes_of(sealed).find(r.plain.substr(0, 16)), std::string::npos);
        }
        cipher_buf_t* open = decipher_buf(sealed->data, sealed->length, key);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(bytes_of(open), r.plain);
        // The terminating zero lies just past the counted length, so length still equals the size
        // of the plain text.
        EXPECT_EQ(open->data[open->length], 0);   // usable as a C string
        cipher_buf_free(open);
        cipher_buf_free(sealed);
    }
    cipher_key_free(key);
}

TEST_F(cipher_test_t, the_default_key_is_the_key_of_the_default_number)
{
    // The tournament score line is enciphered under a generated key and read under the default one.
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    const char text[] = "7|300|0|||";
    // sizeof includes the string's own zero, so that byte is enciphered along with the line.
    cipher_buf_t* sealed = cipher_buf(text, sizeof text, key);
    // A null key stands for the default key, which must equal the one generated from the default
    // number.
    cipher_buf_t* open = decipher_buf(sealed->data, sealed->length, nullptr);
    EXPECT_STREQ(open ? open->data : "(null)", text);
    cipher_buf_free(open);
    cipher_buf_free(sealed);
    cipher_key_free(key);
}

TEST_F(cipher_test_t, keys_from_other_numbers_or_texts_are_refused)
{
    cipher_key_t* seven = cipher_key_gen(7);
    cipher_key_t* eight = cipher_key_gen(8);
    // The text "7" must give another key than the number 7, and the same text must give the same
    // key each time.
    cipher_key_t* text = cipher_key_gen("7");
    cipher_key_t* text_again = cipher_key_gen("7");
    const char plain[] = "hunter { }";
    cipher_buf_t* sealed = cipher_buf(plain, sizeof plain - 1, seven);
    // The null in this list is the default key, which also has to be refused for data sealed with
    // key seven.
    for (const cipher_key_t* wrong : {static_cast<const cipher_key_t*>(eight), static_cast<const cipher_key_t*>(text),
                                      static_cast<const cipher_key_t*>(nullptr)}) {
        EXPECT_EQ(decipher_buf(sealed->data, sealed->length, wrong), nullptr);
        EXPECT_EQ(last_error(), "[cipher] buffer was enciphered under another key");
    }
    cipher_buf_t* by_text = cipher_buf(plain, sizeof plain - 1, text);
    // A separately made key object opens the data, so what counts is the key's content and not its
    // identity.
    cipher_buf_t* open = decipher_buf(by_text->data, by_text->length, text_again);
    EXPECT_EQ(bytes_of(open), "hunter { }");
    cipher_buf_free(open);
    cipher_buf_free(by_text);
    cipher_buf_free(sealed);
    for (cipher_key_t* k : {seven, eight, text, text_again}) cipher_key_free(k);
    // The refused calls above must not have left a block behind either.
    EXPECT_EQ(host_memory_live_blocks(), 0);
}

TEST_F(cipher_test_t, any_changed_or_missing_byte_is_refused)
{
    const std::string plain = "general { area = \"zambia\" time = 7 }\n";
    cipher_buf_t* sealed = cipher_buf(plain.data(), static_cast<u32>(plain.size()), nullptr);
    // The sealed bytes are copied into a string, so each damaged variant starts from a good copy.
    const std::string good(sealed->data, sealed->length);
    cipher_buf_free(sealed);
    int refused = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        // Flips the lowest and the highest bit of each byte in turn, header included. With two
        // variants per byte, 2 x size refusals are expected.
        for (const u8 flip : {0x01, 0x80}) {
            std::string bad = good;
            bad[i] = static_cast<char>(bad[i] ^ flip);
            cipher_buf_t* open = decipher_buf(bad.data(), static_cast<u32>(bad.size()), nullptr);
            refused += open == nullptr;
            cipher_buf_free(open);
        }
    }
    EXPECT_EQ(refused, static_cast<int>(2 * good.size()));
    // Cuts run from nothing at all to one byte short, so they pass through the header as well as
    // the text. The last one leaves 36 of the 37 text bytes, which the next message names.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(decipher_buf(good.data(), static_cast<u32>(cut), nullptr), nullptr);
    }
    EXPECT_EQ(last_error(), "[cipher] buffer is truncated or damaged (36 bytes of text, 37 expected)");
    std::string flipped = good;
    // The last byte belongs to the text, so magic, key and length still match and only the
    // checksum can catch the change.
    flipped.back() ^= 0x20;
    EXPECT_EQ(decipher_buf(flipped.data(), static_cast<u32>(flipped.size()), nullptr), nullptr);
    EXPECT_EQ(last_error(), "[cipher] buffer is damaged (checksum mismatch)");
    EXPECT_EQ(decipher_buf(plain.data(), static_cast<u32>(plain.size()), nullptr), nullptr);
    EXPECT_EQ(last_error(), "[cipher] buffer is not enciphered data");
}

TEST_F(cipher_test_t, files_are_enciphered_in_place_and_deciphered)
{
    const std::string plain = "hunter {\n    name = \"Ann\"\n}\n";
    write_file("/saves/ann.def", plain);
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    ASSERT_TRUE(cipher_file("/saves/ann.def", key));
    const std::string stored = read_file("/saves/ann.def");
    EXPECT_EQ(stored.size(), plain.size() + cipher_header_size);
    EXPECT_EQ(stored.find("Ann"), std::string::npos);
    // The enciphered file is written under a temporary name first, and that must not remain after
    // success.
    EXPECT_FALSE(file_exists("/saves/ann.def.tmp"));

    cipher_buf_t* open = decipher_file("/saves/ann.def");
    EXPECT_EQ(bytes_of(open), plain);
    cipher_buf_free(open);

    // A file is enciphered whatever it begins with: a text that starts with the cipher's own
    // magic comes back as written.
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    const std::string magic_text = std::string("\x89TWC") + " {\n    name = \"Bo\"\n}\n";
    TW_GCC_BOUNDS_WARNINGS_ON
    write_file("/saves/magic.def", magic_text);
    ASSERT_TRUE(cipher_file("/saves/magic.def", key));
    open = decipher_file("/saves/magic.def");
    EXPECT_EQ(bytes_of(open), magic_text);
    cipher_buf_free(open);

    // A cut file is refused with its name; a missing one gives null with no error.
    write_file("/saves/cut.def", stored.substr(0, stored.size() - 3));
    EXPECT_EQ(decipher_file("/saves/cut.def"), nullptr);
    EXPECT_EQ(last_error(), "[cipher] /saves/cut.def is truncated or damaged (25 bytes of text, 28 expected)");
    // Errors logged so far are counted, so the check after the missing file can show that none was
    // added.
    const int errors = log_count_containing(msg_error, "");
    EXPECT_EQ(decipher_file("/saves/none.def"), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, ""), errors);
    // Enciphering a missing file is an error, unlike deciphering one.
    EXPECT_FALSE(cipher_file("/saves/none.def", key));
    EXPECT_EQ(last_error(), "[cipher] cannot encipher /saves/none.def (no such file)");
    cipher_key_free(key);
    EXPECT_EQ(host_memory_live_blocks(), 0);
}

TEST_F(cipher_test_t, a_key_without_memory_is_null_with_a_message)
{
    // The keys are made through function pointers, so that each is generated only after the
    // failure has been armed.
    struct row_t { const char* name; cipher_key_t* (*make)(); };
    const row_t rows[] = {{"from a number", [] { return cipher_key_gen(7); }},
                          {"from a text", [] { return cipher_key_gen("the hunter's key"); }}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // Both rows expect the same message exactly once, so the log is emptied before each.
        host_messages_reset();
        host_memory_fail_nth(1);
        EXPECT_EQ(r.make(), nullptr);
        host_memory_fail_nth(0);
        EXPECT_EQ(log_count(msg_error, "[cipher] out of memory for a key"), 1);
    }
}

}  // namespace
