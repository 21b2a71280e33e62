/*
 * Fills URL templates by evaluating the small expressions between their braces. fillUrlTemplate
 * finds the pieces, passes their inside to evaluateTemplateExpression and puts the resulting text
 * in their place. The Parser works by recursive descent with one token of look-ahead: next reads a
 * token, and parseBinary, parseUnary and parsePrimary consume it. Values are computed while
 * parsing, with no tree in between. An expression that cannot be read or computed ends the whole
 * fill with a NovelError that quotes it.
 */
#include "novels/requests/UrlTemplate.h"

#include "novels/core/NovelError.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace yj::novels {

namespace {

constexpr int MaxExpressionLength = 1000;
// Counts the parseBinary calls and unary operators open at one time, which bounds the recursion on
// the stack. 63 nested parentheses around a number still pass; the 64th throws.
constexpr int MaxDepth = 64;

NovelError exprError(const QString &why, const QString &expression)
{
    return NovelError(QStringLiteral("表达式错误[") + expression + QStringLiteral("]:") + why);
}

// Text of a real number in the shortest form that reads back to the same value. A whole number
// gets ".0" so that it stays distinct from an integer: 6 / 2 prints 3.0, while 6 ~/ 2 prints 3.
QString templateRealText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    QString s = QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

enum class Tok { End, Number, Text, Name, Op, LParen, RParen };

// One token: text is what error messages and operator checks use, value is filled for numbers and
// quoted texts alone. The default kind End is what next leaves behind when the input is used up.
struct Token {
    Tok kind = Tok::End;
    QString text;
    TemplateValue value;
};

class Parser {
public:
    // Reading the first token here sets up the rule the parse methods rely on: m_tok is always the
    // next token not yet consumed. Source and filler are kept by reference and must outlive the
    // parser.
    Parser(const QString &src, const UrlTemplateFiller &filler) : m_src(src), m_filler(filler) { next(); }

    TemplateValue parseAll()
    {
        // The lowest level takes in every binary operator. Whatever is left afterwards, such as
        // the second number in "1 2", is an error and is not ignored.
        TemplateValue v = parseBinary(0);
        if (m_tok.kind != Tok::End)
            throw exprError(QStringLiteral("多余的内容 ") + m_tok.text, m_src);
        return v;
    }

private:
    // Binary operators by level, lowest first.
    static int levelOf(const QString &op)
    {
        static const QHash<QString, int> levels = {
            {QStringLiteral("??"), 0}, {QStringLiteral("||"), 1}, {QStringLiteral("&&"), 2},
            {QStringLiteral("=="), 3}, {QStringLiteral("!="), 3}, {QStringLiteral("<"), 4},
            {QStringLiteral("<="), 4}, {QStringLiteral(">"), 4},  {QStringLiteral(">="), 4},
            {QStringLiteral("|"), 5},  {QStringLiteral("^"), 6},  {QStringLiteral("&"), 7},
            {QStringLiteral("<<"), 8}, {QStringLiteral(">>"), 8}, {QStringLiteral("+"), 9},
            {QStringLiteral("-"), 9},  {QStringLiteral("*"), 10}, {QStringLiteral("/"), 10},
            {QStringLiteral("~/"), 10}, {QStringLiteral("%"), 10}};
        // "!" and "~" are operators but not binary ones; they get -1, which ends the loop in
        // parseBinary.
        return levels.value(op, -1);
    }

    void next()
    {
        while (m_pos < m_src.size() && m_src.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= m_src.size())
            return;
        const QChar c = m_src.at(m_pos);
        if (c.isDigit()) {
            int start = m_pos;
            while (m_pos < m_src.size() && m_src.at(m_pos).isDigit())
                ++m_pos;
            bool real = false;
            // A point belongs to the number only when a digit follows it. In "1." it stays behind,
            // and the next read rejects it as an unknown character.
            if (m_pos + 1 < m_src.size() && m_src.at(m_pos) == QLatin1Char('.') && m_src.at(m_pos + 1).isDigit()) {
                real = true;
                ++m_pos;
                while (m_pos < m_src.size() && m_src.at(m_pos).isDigit())
                    ++m_pos;
            }
            if (m_pos < m_src.size() && (m_src.at(m_pos) == QLatin1Char('e') || m_src.at(m_pos) == QLatin1Char('E'))) {
                // The position is saved because the "e" may not start an exponent: "2e3" is the
                // real 2000, but "2e" goes back and gives the number 2 followed by the name e.
                int save = m_pos++;
                if (m_pos < m_src.size() && (m_src.at(m_pos) == QLatin1Char('+') || m_src.at(m_pos) == QLatin1Char('-')))
                    ++m_pos;
                if (m_pos < m_src.size() && m_src.at(m_pos).isDigit()) {
                    real = true;
                    while (m_pos < m_src.size() && m_src.at(m_pos).isDigit())
                        ++m_pos;
                } else {
                    m_pos = save;
                }
            }
            const QString text = m_src.mid(start, m_pos - start);
            m_tok.kind = Tok::Number;
            m_tok.text = text;
            bool ok = false;
            if (real) {
                m_tok.value = text.toDouble(&ok);
            } else {
                m_tok.value = static_cast<qint64>(text.toLongLong(&ok));
                // Digits beyond the 64-bit range become a real instead of an error. The minus sign
                // is a token of its own, so the range is tested on the digits without it.
                if (!ok) {
                    m_tok.value = text.toDouble(&ok);
                }
            }
            if (!ok)
                throw exprError(QStringLiteral("数字无效 ") + text, m_src);
            return;
        }
        if (c == QLatin1Char('\'')) {
            ++m_pos;
            QString text;
            while (true) {
                if (m_pos >= m_src.size())
                    throw exprError(QStringLiteral("文本未结束"), m_src);
                QChar ch = m_src.at(m_pos++);
                if (ch == QLatin1Char('\''))
                    break;
                // A backslash keeps the next character as it is, apart from n and t, so \' puts a
                // quote into the text. A backslash at the very end is taken as a plain character,
                // and the missing quote then throws.
                if (ch == QLatin1Char('\\') && m_pos < m_src.size()) {
                    QChar e = m_src.at(m_pos++);
                    if (e == QLatin1Char('n'))
                        ch = QLatin1Char('\n');
                    else if (e == QLatin1Char('t'))
                        ch = QLatin1Char('\t');
                    else
                        ch = e;
                }
                text += ch;
            }
            m_tok.kind = Tok::Text;
            m_tok.text = text;
            m_tok.value = text;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            int start = m_pos;
            while (m_pos < m_src.size()
                   && (m_src.at(m_pos).isLetterOrNumber() || m_src.at(m_pos) == QLatin1Char('_')
                       || m_src.at(m_pos) == QLatin1Char('$')))
                ++m_pos;
            m_tok.kind = Tok::Name;
            m_tok.text = m_src.mid(start, m_pos - start);
            return;
        }
        if (c == QLatin1Char('(')) {
            ++m_pos;
            m_tok.kind = Tok::LParen;
            m_tok.text = QStringLiteral("(");
            return;
        }
        if (c == QLatin1Char(')')) {
            ++m_pos;
            m_tok.kind = Tok::RParen;
            m_tok.text = QStringLiteral(")");
            return;
        }
        // Two-character operators stand before the single ones they begin with, because the first
        // match wins. With "<" first, "<=" would be read as "<" and then fail on the "=".
        static const QStringList ops = {QStringLiteral("~/"), QStringLiteral("??"), QStringLiteral("||"),
                                        QStringLiteral("&&"), QStringLiteral("=="), QStringLiteral("!="),
                                        QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<<"),
                                        QStringLiteral(">>"), QStringLiteral("<"),  QStringLiteral(">"),
                                        QStringLiteral("|"),  QStringLiteral("^"),  QStringLiteral("&"),
                                        QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),
                                        QStringLiteral("/"),  QStringLiteral("%"),  QStringLiteral("!"),
                                        QStringLiteral("~")};
        for (const QString &op : ops) {
            if (QStringView(m_src).mid(m_pos).startsWith(op)) {
                m_pos += op.size();
                m_tok.kind = Tok::Op;
                m_tok.text = op;
                return;
            }
        }
        throw exprError(QStringLiteral("无法识别的字符 ") + c, m_src);
    }

    // Must be paired with a decrement on normal return. A throw skips the decrement, which does no
    // harm because the parser is given up with it.
    void enter()
    {
        if (++m_depth > MaxDepth)
            throw exprError(QStringLiteral("嵌套过深"), m_src);
    }

    // Parses operators of minLevel and above by precedence climbing. In "1 + 2 * 3" the right side
    // of "+" is parsed from level 10, takes 2 * 3 = 6, and the result is 7. In "8 - 3 - 2" the
    // right side stops at the second "-", so the loop computes 5 and then 3. A long chain adds no
    // lasting depth, since the right operand returns before the next turn.
    TemplateValue parseBinary(int minLevel)
    {
        enter();
        TemplateValue left = parseUnary();
        while (m_tok.kind == Tok::Op) {
            const int level = levelOf(m_tok.text);
            if (level < minLevel || level < 0)
                break;
            const QString op = m_tok.text;
            next();
            // "??" groups to the right, the others to the left.
            TemplateValue right = parseBinary(op == QLatin1String("??") ? level : level + 1);
            left = apply(op, left, right);
        }
        --m_depth;
        return left;
    }

    TemplateValue parseUnary()
    {
        if (m_tok.kind == Tok::Op
            && (m_tok.text == QLatin1String("!") || m_tok.text == QLatin1String("-") || m_tok.text == QLatin1String("~"))) {
            const QString op = m_tok.text;
            next();
            enter();
            // The recursion allows stacked signs such as "!!a". Unary operators bind tighter than
            // binary ones, so -2 + 5 is 3.
            TemplateValue v = parseUnary();
            --m_depth;
            if (op == QLatin1String("!")) {
                if (!std::holds_alternative<bool>(v))
                    throw exprError(QStringLiteral("! 需要布尔值"), m_src);
                return !std::get<bool>(v);
            }
            if (op == QLatin1String("-")) {
                if (auto *i = std::get_if<qint64>(&v)) {
                    // Negation goes through the checked subtraction because the smallest 64-bit
                    // integer has no positive counterpart; it throws instead of overflowing.
                    return checked('-', 0, *i);
                }
                if (auto *d = std::get_if<double>(&v))
                    return -*d;
                throw exprError(QStringLiteral("- 需要数字"), m_src);
            }
            if (auto *i = std::get_if<qint64>(&v))
                return ~*i;
            throw exprError(QStringLiteral("~ 需要整数"), m_src);
        }
        return parsePrimary();
    }

    TemplateValue parsePrimary()
    {
        switch (m_tok.kind) {
        case Tok::Number:
        case Tok::Text: {
            TemplateValue v = m_tok.value;
            next();
            return v;
        }
        case Tok::Name: {
            const QString name = m_tok.text;
            next();
            // The three literals are tested before the variables, so a variable with one of these
            // names can never be reached.
            if (name == QLatin1String("true"))
                return true;
            if (name == QLatin1String("false"))
                return false;
            if (name == QLatin1String("null"))
                return std::monostate{};
            return m_filler.variables.value(name, std::monostate{});
        }
        case Tok::LParen: {
            next();
            // Parentheses start again at the lowest level, so any operator may stand inside them.
            TemplateValue v = parseBinary(0);
            if (m_tok.kind != Tok::RParen)
                throw exprError(QStringLiteral("缺少 )"), m_src);
            next();
            return v;
        }
        default:
            throw exprError(QStringLiteral("意外的 ") + (m_tok.kind == Tok::End ? QStringLiteral("结尾") : m_tok.text),
                            m_src);
        }
    }

    static bool isNumber(const TemplateValue &v)
    {
        return std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v);
    }
    static double asReal(const TemplateValue &v)
    {
        if (auto *i = std::get_if<qint64>(&v))
            return static_cast<double>(*i);
        return std::get<double>(v);
    }

    // Integer results that leave the 64-bit range end the evaluation.
    NovelError overflow() const { return exprError(QStringLiteral("整数溢出"), m_src); }
    // Does integer +, - and *; any op other than '+' and '-' multiplies. The builtins report
    // overflow without the undefined behaviour of a plain signed operation.
    qint64 checked(char op, qint64 x, qint64 y) const
    {
        qint64 out = 0;
        const bool over = op == '+'   ? __builtin_add_overflow(x, y, &out)
                          : op == '-' ? __builtin_sub_overflow(x, y, &out)
                                      : __builtin_mul_overflow(x, y, &out);
        if (over)
            throw overflow();
        return out;
    }

    TemplateValue apply(const QString &op, const TemplateValue &a, const TemplateValue &b)
    {
        const bool ints = std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b);
        const bool nums = isNumber(a) && isNumber(b);
        auto fail = [&] { return exprError(QStringLiteral("无法计算 ") + op, m_src); };
        if (op == QLatin1String("??"))
            return std::holds_alternative<std::monostate>(a) ? b : a;
        if (op == QLatin1String("||") || op == QLatin1String("&&")) {
            // There is no truthiness: a number, text or null next to "||" or "&&" throws.
            if (!std::holds_alternative<bool>(a) || !std::holds_alternative<bool>(b))
                throw fail();
            return op == QLatin1String("||") ? (std::get<bool>(a) || std::get<bool>(b))
                                             : (std::get<bool>(a) && std::get<bool>(b));
        }
        if (op == QLatin1String("==") || op == QLatin1String("!=")) {
            // Numbers compare by value across both kinds, so 1 == 1.0 is true. Otherwise the types
            // must match too: '1' == 1 is false, and null == null is true.
            bool eq = nums ? asReal(a) == asReal(b) : a == b;
            return op == QLatin1String("==") ? eq : !eq;
        }
        if (op == QLatin1String("+")) {
            // One text operand is enough to join both as text. Grouping to the left still applies:
            // 1 + 2 + 'a' gives "3a", while 'a' + 1 + 2 gives "a12".
            if (std::holds_alternative<QString>(a) || std::holds_alternative<QString>(b))
                return templateValueText(a) + templateValueText(b);
            if (ints)
                return checked('+', std::get<qint64>(a), std::get<qint64>(b));
            if (nums)
                return asReal(a) + asReal(b);
            throw fail();
        }
        if (op == QLatin1String("<") || op == QLatin1String("<=") || op == QLatin1String(">")
            || op == QLatin1String(">=")) {
            if (!nums)
                throw fail();
            const double x = asReal(a), y = asReal(b);
            if (op == QLatin1String("<"))
                return x < y;
            if (op == QLatin1String("<="))
                return x <= y;
            if (op == QLatin1String(">"))
                return x > y;
            return x >= y;
        }
        if (!nums)
            throw fail();
        if (op == QLatin1String("-"))
            return ints ? TemplateValue(checked('-', std::get<qint64>(a), std::get<qint64>(b))) : TemplateValue(asReal(a) - asReal(b));
        if (op == QLatin1String("*"))
            return ints ? TemplateValue(checked('*', std::get<qint64>(a), std::get<qint64>(b))) : TemplateValue(asReal(a) * asReal(b));
        // Division yields a real even for two integers, and a zero divisor gives an infinity or
        // NaN instead of an error. Use "~/" where the address needs a whole number.
        if (op == QLatin1String("/"))
            return asReal(a) / asReal(b);
        if (op == QLatin1String("~/")) {
            if (ints) {
                if (std::get<qint64>(b) == 0)
                    throw exprError(QStringLiteral("整数除以零"), m_src);
                // Dividing the smallest integer by -1 overflows, which is undefined in C++, so
                // this divisor is handled as a checked negation.
                if (std::get<qint64>(b) == -1)
                    return checked('-', qint64(0), std::get<qint64>(a));
                return std::get<qint64>(a) / std::get<qint64>(b);
            }
            // Real operands are truncated toward zero and give an integer: 7.5 ~/ 2 is 3. A zero
            // divisor shows up as a quotient that is not finite.
            const double q = std::trunc(asReal(a) / asReal(b));
            if (!std::isfinite(q))
                throw exprError(QStringLiteral("整数除以零"), m_src);
            // 2^63 is exact as a double; anything from there on has no qint64.
            if (q >= 9223372036854775808.0 || q < -9223372036854775808.0)
                throw overflow();
            return static_cast<qint64>(q);
        }
        if (op == QLatin1String("%")) {
            if (ints) {
                const qint64 y = std::get<qint64>(b);
                if (y == 0)
                    throw exprError(QStringLiteral("整数除以零"), m_src);
                // The remainder is 0 for both divisors. The early return also avoids the smallest
                // integer % -1, which is undefined in C++.
                if (y == -1 || y == 1)
                    return qint64(0);
                // C++ gives the remainder the sign of the left side; the correction makes it
                // non-negative. For -7 % 3, r is -1 and becomes 2, and for -7 % -3 it becomes -1 +
                // 3 = 2.
                qint64 r = std::get<qint64>(a) % y;
                // |r| < |y|: r - y (y < 0) and r + y (y > 0) stay in range.
                if (r < 0)
                    r = y < 0 ? r - y : r + y;
                return r;
            }
            const double y = asReal(b);
            // Follows the same non-negative rule: -7.5 % 2 gives -1.5 and then 0.5. A zero divisor
            // gives NaN, not an error.
            double r = std::fmod(asReal(a), y);
            if (r < 0)
                r += std::fabs(y);
            return r;
        }
        if (!ints)
            throw fail();
        const qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
        if (op == QLatin1String("&"))
            return x & y;
        if (op == QLatin1String("|"))
            return x | y;
        if (op == QLatin1String("^"))
            return x ^ y;
        // Only the shifts are left at this point. A count outside 0 to 63 is undefined in C++,
        // hence the test.
        if (y < 0 || y > 63)
            throw exprError(QStringLiteral("移位超出范围"), m_src);
        // Shifting the unsigned form drops the bits pushed out at the top, so "<<" does not report
        // overflow as "*" does. The right shift below keeps the sign.
        if (op == QLatin1String("<<"))
            return static_cast<qint64>(static_cast<quint64>(x) << y);
        return x >> y;
    }

    const QString &m_src;
    const UrlTemplateFiller &m_filler;
    int m_pos = 0;
    int m_depth = 0;
    Token m_tok;
};

} // namespace

// The text form used both for the final result and for joining with "+", so 'p' + null gives
// "pnull".
QString templateValueText(const TemplateValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return QStringLiteral("null");
    if (auto *b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (auto *i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (auto *d = std::get_if<double>(&value))
        return templateRealText(*d);
    return std::get<QString>(value);
}

QString evaluateTemplateExpression(const QString &expression, const UrlTemplateFiller &filler)
{
    // Checked before any parsing. The error quotes the first 40 characters so that the message
    // stays short.
    if (expression.size() > MaxExpressionLength)
        throw exprError(QStringLiteral("表达式过长"), expression.left(40));
    // The parser refers to expression and filler, which both last until this function returns.
    Parser parser(expression, filler);
    return templateValueText(parser.parseAll());
}

QString fillUrlTemplate(const UrlTemplateFiller &filler, const std::optional<QString> &tmpl)
{
    if (!tmpl)
        return QString();
    // A blank template is returned with its spaces, while an absent one gives an empty string.
    if (tmpl->trimmed().isEmpty())
        return *tmpl;
    // Matches one or two braces around text without a colon, up to the first closing brace. The
    // colon rule leaves JSON objects alone: with page 2, {"page":{{page}}} becomes {"page":2}.
    // Braces with nothing between them do match, and the empty expression throws.
    static const QRegularExpression piece(QStringLiteral("[\\{]?\\{([^:]*?)\\}[\\}]?"));
    QString out;
    qsizetype last = 0;
    auto it = piece.globalMatch(*tmpl);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(*tmpl).mid(last, m.capturedStart() - last);
        QString expr = m.captured(1);
        // A double quote is no quote mark in the expression language, so it travels as a caret
        // inside quoted text and is turned back in the value: {{'"' + key + '"'}} gives the key in
        // double quotes.
        expr.replace(QLatin1Char('"'), QLatin1Char('^'));
        QString value = evaluateTemplateExpression(expr, filler);
        value.replace(QLatin1Char('^'), QLatin1Char('"'));
        out += value;
        last = m.capturedEnd();
    }
    // Copies the text after the last piece, or the whole template when nothing matched.
    out += QStringView(*tmpl).mid(last);
    return out;
}

} // namespace yj::novels
