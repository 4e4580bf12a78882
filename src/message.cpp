#include "message.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

// The length of the valid UTF-8 sequence at p, or 0 where p starts none:
// no overlong form, no surrogate, nothing above U+10FFFF.
static size_t utf8_length(const unsigned char *p)
{
	unsigned char c = p[0];
	size_t n;
	unsigned char lo = 0x80, hi = 0xBF; // the second byte's range
	if (c >= 0xC2 && c <= 0xDF)
		n = 2;
	else if (c >= 0xE0 && c <= 0xEF)
		n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
	else if (c >= 0xF0 && c <= 0xF4)
		n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
	else
		return 0;
	if (p[1] < lo || p[1] > hi)
		return 0;
	for (size_t i = 2; i < n; i++)
		if (p[i] < 0x80 || p[i] > 0xBF)
			return 0;
	return n;
}

// Whether the character at p, of n bytes, is shown as it is.
static bool printable(const unsigned char *p, size_t n)
{
	if (n == 1)
		return p[0] >= 0x20 && p[0] != 0x7F;
	if (n == 2)
		return !(p[0] == 0xC2 && p[1] < 0xA0); // U+0080 to U+009F
	return !(n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9));
}

const char *shown(const char *name, char *buf, size_t cap)
{
	static const char hexdigit[] = "0123456789abcdef";
	size_t n = 0;
	for (const unsigned char *p = (const unsigned char *)name; *p;) {
		size_t len = *p < 0x80 ? 1 : utf8_length(p);
		bool as_is = len && printable(p, len);
		if (!len)
			len = 1; // a byte that begins no character
		// \n for the usual three, \xNN for any other byte escaped.
		bool short_escape = *p == '\n' || *p == '\t' || *p == '\r';
		size_t need = as_is ? len : short_escape ? 2 : 4 * len;
		if (n + need >= cap)
			break;
		for (size_t i = 0; i < len; i++, p++) {
			if (as_is) {
				buf[n++] = char(*p);
			} else if (short_escape) {
				buf[n++] = '\\';
				buf[n++] = *p == '\n' ? 'n' : *p == '\t' ? 't' : 'r';
			} else {
				buf[n++] = '\\';
				buf[n++] = 'x';
				buf[n++] = hexdigit[*p >> 4];
				buf[n++] = hexdigit[*p & 15];
			}
		}
	}
	if (cap)
		buf[n] = 0;
	return buf;
}

const char *open_failure(const char *name, int err)
{
	if (err == ENOENT && strpbrk(name, "*?"))
		return "this program does not expand wildcards (* and ?), and no file has this name: name each file";
	if (err == EINVAL && strpbrk(name, "*?"))
		return "this program does not expand wildcards (* and ?): name each file";
	return strerror(err);
}

const char *reason(int err)
{
	static char s[256];
	s[0] = 0;
	if (err)
		snprintf(s, sizeof s, ": %s", strerror(err));
	return s;
}

// The line in line[0, return), its line feed included; a text too long for
// it is cut.
static size_t format_line(char *line, size_t cap, const char *fmt, va_list ap)
{
	int n = vsnprintf(line, cap - 1, fmt, ap);
	size_t len = n < 0 ? 0 : size_t(n) < cap - 1 ? size_t(n) : cap - 2;
	line[len++] = '\n';
	return len;
}

static char line[1 << 15];

int say(writer &w, int status, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	size_t len = format_line(line, sizeof line, fmt, ap);
	va_end(ap);
	give(w, line, len);
	return status;
}

int say(FILE *fp, int status, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	size_t len = format_line(line, sizeof line, fmt, ap);
	va_end(ap);
	fwrite(line, 1, len, fp);
	return status;
}
