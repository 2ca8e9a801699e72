/*
 * Turns a predicate format text and its argument list into a node tree by recursive descent with
 * one token of lookahead. lex cuts the text into tokens, and peek and take hand them to the parse
 * methods, which descend from OR through AND, NOT and parentheses to a single comparison and its
 * two values. Placeholders consume arguments in the order they stand in the text. The first error
 * is kept and turns the lookahead into an End token, so the parse methods unwind with null or
 * nullopt and run returns that error instead of a tree.
 */
#include "platform/store/PredicateParser.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/PredicateNodes.h"
#include "platform/store/ValueComparison.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace predicate {

namespace {

// End marks both the end of the text and the state after an error, so code that must tell them
// apart asks failed().
enum class TokenType { End, Identifier, Number, String, Placeholder, Symbol };

struct Token {
    TokenType type = TokenType::End;
    // Offset of the token's first character in the format, counted from 0. An End token carries
    // the text size or the place of the error.
    qsizetype position = 0;
    QString text; // identifier, string value, symbol, or placeholder conversion ("@", "K", "d", "f")
    // Set for Number tokens, as a qlonglong or a double; it stays invalid in the other types.
    QVariant number;
};

// Bare identifiers are limited to ASCII, so a key with other letters has to come in through %K.
// '@' may start an identifier but not continue one: @count is one token, while a@b splits into a
// and @b.
bool isIdentifierStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u'$' || u == u'@';
}

bool isIdentifierPart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'$';
}

// Accepts ASCII 0 to 9, unlike QChar::isDigit, which also takes the digits of other scripts.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Words that are syntax, so they cannot start a key path.
const QStringList &reservedWords()
{
    // parseExpression looks words up without regard to case, so a path starting with in or like is
    // refused too. Later keys of a path are not checked against this list, and neither are paths
    // given through %K.
    static const QStringList words = {
        QStringLiteral("AND"),
        QStringLiteral("OR"),
        QStringLiteral("NOT"),
        QStringLiteral("IN"),
        QStringLiteral("ANY"),
        QStringLiteral("SOME"),
        QStringLiteral("ALL"),
        QStringLiteral("NONE"),
        QStringLiteral("BEGINSWITH"),
        QStringLiteral("ENDSWITH"),
        QStringLiteral("CONTAINS"),
        QStringLiteral("LIKE"),
        QStringLiteral("MATCHES"),
        QStringLiteral("TRUEPREDICATE"),
        QStringLiteral("FALSEPREDICATE"),
        QStringLiteral("YES"),
        QStringLiteral("NO"),
        QStringLiteral("TRUE"),
        QStringLiteral("FALSE"),
        QStringLiteral("NULL"),
        QStringLiteral("NIL"),
        QStringLiteral("SELF"),
    };
    return words;
}

// Holds the state of one parse and is good for one run, since the text position and argument
// counter are not reset. A null or nullopt result from a parse method means that fail has already
// recorded the reason.
class Parser {
public:
    Parser(const QString &format, const QVariantList &arguments) : m_format(format), m_arguments(arguments) {}

    Result<std::shared_ptr<const Node>> run()
    {
        // OR binds loosest, so parsing from it covers the whole grammar.
        std::unique_ptr<const Node> root = parseOr();
        if (root) {
            const Token &rest = peek();
            // A complete predicate may still be followed by text that joins nothing: "a == 1 b"
            // parses a == 1 and then fails at position 7.
            if (!failed() && rest.type != TokenType::End)
                fail(rest.position, QStringLiteral("expected AND, OR or the end of the predicate"));
        }
        // The error decides, not root: trailing text leaves a finished tree in root along with an
        // error.
        if (m_error)
            return Error{*m_error};
        // Each placeholder that parsed took one argument, so after success m_nextArgument equals
        // the number of placeholders. Surplus arguments are an error; a shortage was already
        // reported by argumentExpression.
        if (m_nextArgument < m_arguments.size()) {
            return Error{
                QStringLiteral("Unable to parse predicate '%1': %2 arguments given for %3 placeholders")
                    .arg(m_format, QString::number(m_arguments.size()), QString::number(m_nextArgument))};
        }
        return std::shared_ptr<const Node>(std::move(root));
    }

private:
    bool failed() const { return m_error.has_value(); }

    // Records an error and stops the token stream. Callers still have to return by themselves.
    void fail(qsizetype position, const QString &what)
    {
        // The first error is nearest to the cause, so later ones raised while unwinding are
        // dropped.
        if (m_error)
            return;
        // The arg overload with several strings substitutes in one pass, so a %2 inside the user's
        // format is shown as written and not replaced.
        m_error = QStringLiteral("Unable to parse predicate '%1' at position %2: %3")
                      .arg(m_format, QString::number(position), what);
        // With an End token held as lookahead, peek stops calling lex. The lex methods return this
        // same token after a failure.
        m_peeked = Token{TokenType::End, position, {}, {}};
        m_hasPeeked = true;
    }

    // --- tokens ---

    const Token &peek()
    {
        if (!m_hasPeeked) {
            m_peeked = lex();
            m_hasPeeked = true;
        }
        return m_peeked;
    }

    Token take()
    {
        // After an error the End token is not consumed, so the lexer does not resume past the
        // faulty text.
        Token token = peek();
        if (!failed())
            m_hasPeeked = false;
        return token;
    }

    // Keywords match in any letter case, and a quoted 'and' does not match because it is a String
    // token.
    static bool isWord(const Token &token, QStringView word)
    {
        return token.type == TokenType::Identifier && token.text.compare(word, Qt::CaseInsensitive) == 0;
    }

    static bool isSymbol(const Token &token, QStringView symbol)
    {
        return token.type == TokenType::Symbol && token.text == symbol;
    }

    // Skips white space and reads one token, choosing its kind by the first character. The order
    // of the tests matters where kinds share a first character.
    Token lex()
    {
        const qsizetype size = m_format.size();
        while (m_pos < size && m_format.at(m_pos).isSpace())
            ++m_pos;
        if (m_pos >= size)
            return Token{TokenType::End, size, {}, {}};

        const QChar c = m_format.at(m_pos);
        if (c == u'\'' || c == u'"')
            return lexString();
        // A minus belongs to a number if a digit follows directly. There is no arithmetic in the
        // grammar, so "a > -5" needs no unary operator; a lone minus ends as an unexpected
        // character.
        if (isDigit(c) || (c == u'-' && m_pos + 1 < size && isDigit(m_format.at(m_pos + 1))))
            return lexNumber();
        if (isIdentifierStart(c)) {
            const qsizetype start = m_pos++;
            while (m_pos < size && isIdentifierPart(m_format.at(m_pos)))
                ++m_pos;
            return Token{TokenType::Identifier, start, m_format.mid(start, m_pos - start), {}};
        }
        if (c == u'%')
            return lexPlaceholder();

        // Tried before the single characters, otherwise "<=" would be read as "<" followed by "=".
        // A single & or | is in neither set and is rejected.
        static const char16_t *const twoCharacterSymbols[] = {u"==", u"!=", u"<>", u"<=", u">=",
                                                              u"=<", u"=>", u"&&", u"||"};
        const QStringView rest = QStringView(m_format).mid(m_pos);
        for (const char16_t *symbol : twoCharacterSymbols) {
            if (rest.startsWith(QStringView(symbol))) {
                const qsizetype start = m_pos;
                m_pos += 2;
                return Token{TokenType::Symbol, start, QString::fromUtf16(symbol), {}};
            }
        }
        if (QStringView(u"=<>!()[].").contains(c)) {
            const qsizetype start = m_pos++;
            return Token{TokenType::Symbol, start, QString(c), {}};
        }
        fail(m_pos, QStringLiteral("unexpected character '%1'").arg(c));
        return m_peeked;
    }

    // Reads a string quoted with ' or ", ending at the same quote character, so the other kind may
    // appear inside unescaped. The token's text is the value with escapes resolved.
    Token lexString()
    {
        const qsizetype start = m_pos;
        const QChar quote = m_format.at(m_pos++);
        QString value;
        while (m_pos < m_format.size()) {
            const QChar c = m_format.at(m_pos);
            if (c == quote) {
                ++m_pos;
                return Token{TokenType::String, start, value, {}};
            }
            if (c != u'\\') {
                value.append(c);
                ++m_pos;
                continue;
            }
            const qsizetype escape = m_pos++;
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string at the opening quote.
            if (m_pos >= m_format.size())
                break;
            const QChar e = m_format.at(m_pos++);
            switch (e.unicode()) {
            case u'\\':
            case u'\'':
            case u'"':
                value.append(e);
                break;
            case u'n':
                value.append(u'\n');
                break;
            case u't':
                value.append(u'\t');
                break;
            case u'r':
                value.append(u'\r');
                break;
            case u'u': {
                // mid returns fewer than four characters near the end of the text, so the size is
                // checked along with the digits.
                const QStringView digits = QStringView(m_format).mid(m_pos, 4);
                const bool hex = digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](QChar d) {
                                     return isDigit(d) || (d.toLower() >= u'a' && d.toLower() <= u'f');
                                 });
                if (!hex) {
                    fail(escape, QStringLiteral("expected four hex digits after \\u"));
                    return m_peeked;
                }
                value.append(QChar(static_cast<char16_t>(digits.toUInt(nullptr, 16))));
                m_pos += 4;
                break;
            }
            default:
                fail(escape, QStringLiteral("unknown escape '\\%1'").arg(e));
                return m_peeked;
            }
        }
        fail(start, QStringLiteral("unterminated string"));
        return m_peeked;
    }

    // Reads an optional minus, digits, an optional fraction and an optional exponent. A fraction
    // or exponent makes the value a double: 42 stays integral, while 4.0 and 4e1 do not.
    Token lexNumber()
    {
        const qsizetype start = m_pos;
        const qsizetype size = m_format.size();
        if (m_format.at(m_pos) == u'-')
            ++m_pos;
        while (m_pos < size && isDigit(m_format.at(m_pos)))
            ++m_pos;
        bool integral = true;
        // The dot is taken just when a digit follows, so "1." gives the number 1 and leaves the
        // dot as a symbol.
        if (m_pos + 1 < size && m_format.at(m_pos) == u'.' && isDigit(m_format.at(m_pos + 1))) {
            integral = false;
            ++m_pos;
            while (m_pos < size && isDigit(m_format.at(m_pos)))
                ++m_pos;
        }
        if (m_pos < size && (m_format.at(m_pos) == u'e' || m_format.at(m_pos) == u'E')) {
            const qsizetype exponent = m_pos++;
            if (m_pos < size && (m_format.at(m_pos) == u'+' || m_format.at(m_pos) == u'-'))
                ++m_pos;
            // An e directly after the digits commits to an exponent, so "12e" is an error at the e
            // and not the number 12 followed by a name.
            if (m_pos >= size || !isDigit(m_format.at(m_pos))) {
                fail(exponent, QStringLiteral("expected digits in the exponent"));
                return m_peeked;
            }
            while (m_pos < size && isDigit(m_format.at(m_pos)))
                ++m_pos;
            integral = false;
        }
        const QString text = m_format.mid(start, m_pos - start);
        QVariant number;
        bool ok = false;
        if (integral) {
            const qlonglong value = text.toLongLong(&ok);
            if (ok)
                number = value;
        }
        // Integers outside the qlonglong range fall back to double: 9223372036854775807 stays
        // exact, while 9223372036854775808 is converted and may lose precision.
        if (!ok)
            number = text.toDouble();
        return Token{TokenType::Number, start, text, number};
    }

    // Reads %@, %K and the printf-like number forms, and reduces the latter to "d" or "f". The
    // argument itself is fetched later, in argumentExpression.
    Token lexPlaceholder()
    {
        const qsizetype start = m_pos++;
        const qsizetype size = m_format.size();
        if (m_pos < size && (m_format.at(m_pos) == u'@' || m_format.at(m_pos) == u'K')) {
            return Token{TokenType::Placeholder, start, QString(m_format.at(m_pos++)), {}};
        }
        while (m_pos < size && m_format.at(m_pos) == u'l')
            ++m_pos;
        // Counts the l characters between % and the conversion: for "%lld" at offset 0, m_pos is 3
        // here and the count is 2. Integers allow up to two, f at most one.
        const qsizetype lengthModifiers = m_pos - start - 1;
        if (lengthModifiers <= 2 && m_pos < size) {
            const QChar conversion = m_format.at(m_pos);
            if (conversion == u'd' || conversion == u'i' || conversion == u'u') {
                ++m_pos;
                return Token{TokenType::Placeholder, start, QStringLiteral("d"), {}};
            }
            if (conversion == u'f' && lengthModifiers <= 1) {
                ++m_pos;
                return Token{TokenType::Placeholder, start, QStringLiteral("f"), {}};
            }
        }
        // Quotes the placeholder up to and including the character that did not fit, such as %l@.
        // The min keeps the length inside the text when it ends after the % or an l.
        fail(start, QStringLiteral("unknown placeholder '%1'")
                        .arg(m_format.mid(start, std::min<qsizetype>(m_pos - start + 1, size - start))));
        return m_peeked;
    }

    // --- predicates ---

    std::unique_ptr<const Node> parseCompound(CompoundNode::Type type)
    {
        const bool isAnd = type == CompoundNode::Type::And;
        std::vector<std::unique_ptr<const Node>> operands;
        std::unique_ptr<const Node> first = isAnd ? parseNot() : parseCompound(CompoundNode::Type::And);
        if (!first)
            return nullptr;
        operands.push_back(std::move(first));
        for (;;) {
            const Token &token = peek();
            if (failed())
                return nullptr;
            // The Or level sees AND only after the And level has consumed it, so a word that joins
            // neither level ends both loops and is left for the caller.
            const bool joins = isAnd ? (isWord(token, u"AND") || isSymbol(token, u"&&"))
                                     : (isWord(token, u"OR") || isSymbol(token, u"||"));
            if (!joins)
                break;
            take();
            std::unique_ptr<const Node> next = isAnd ? parseNot() : parseCompound(CompoundNode::Type::And);
            if (!next)
                return nullptr;
            operands.push_back(std::move(next));
        }
        // A lone operand passes through unwrapped, so a plain comparison gets no compound node.
        // Longer chains become one flat node: three comparisons joined by AND give three operands.
        if (operands.size() == 1)
            return std::move(operands.front());
        return std::make_unique<CompoundNode>(type, std::move(operands));
    }

    std::unique_ptr<const Node> parseOr() { return parseCompound(CompoundNode::Type::Or); }

    std::unique_ptr<const Node> parseNot()
    {
        const Token &token = peek();
        if (failed())
            return nullptr;
        if (isWord(token, u"NOT") || isSymbol(token, u"!")) {
            take();
            // Recursion allows repeated negation and makes NOT bind tighter than AND: "NOT a == 1
            // AND b == 2" negates the first comparison alone.
            std::unique_ptr<const Node> operand = parseNot();
            if (!operand)
                return nullptr;
            return std::make_unique<NotNode>(std::move(operand));
        }
        return parsePrimary();
    }

    std::unique_ptr<const Node> parsePrimary()
    {
        const Token &token = peek();
        if (failed())
            return nullptr;
        // Parentheses group predicates, not values, so "(a) == 1" fails where ')' follows a
        // without a comparison operator.
        if (isSymbol(token, u"(")) {
            take();
            std::unique_ptr<const Node> inner = parseOr();
            if (!inner)
                return nullptr;
            const Token &close = peek();
            if (failed())
                return nullptr;
            if (!isSymbol(close, u")")) {
                fail(close.position, QStringLiteral("expected ')'"));
                return nullptr;
            }
            take();
            return inner;
        }
        if (isWord(token, u"TRUEPREDICATE") || isWord(token, u"FALSEPREDICATE")) {
            // Read before take, while the token reference still describes this word.
            const bool value = isWord(token, u"TRUEPREDICATE");
            take();
            return std::make_unique<ConstantNode>(value);
        }
        return parseComparison();
    }

    // Parses an optional modifier, the left value, an operator, optional bracketed options and the
    // right value, in this order.
    std::unique_ptr<const Node> parseComparison()
    {
        Modifier modifier = Modifier::Direct;
        const Token &first = peek();
        if (isWord(first, u"ANY") || isWord(first, u"SOME"))
            modifier = Modifier::Any;
        else if (isWord(first, u"ALL"))
            modifier = Modifier::All;
        else if (isWord(first, u"NONE"))
            modifier = Modifier::None;
        if (modifier != Modifier::Direct)
            take();

        std::optional<Expression> left = parseExpression();
        if (!left)
            return nullptr;

        // Copied, because looking for options and the right value overwrites the lookahead.
        const Token opToken = peek();
        if (failed())
            return nullptr;
        const std::optional<Operator> op = operatorFor(opToken);
        if (!op) {
            fail(opToken.position, QStringLiteral("expected a comparison operator"));
            return nullptr;
        }
        take();

        Options options;
        // Options follow the operator, as in "name CONTAINS[cd] 'x'".
        if (isSymbol(peek(), u"[") && !parseOptions(options))
            return nullptr;
        // peek itself may have failed on a bad character, which looks like a missing '[' in the
        // test above.
        if (failed())
            return nullptr;

        // ComparisonNode::create may refuse the combination once both sides are known. Its message
        // is then reported at the start of the right value.
        const qsizetype rightPosition = peek().position;
        std::optional<Expression> right = parseExpression();
        if (!right)
            return nullptr;

        QString error;
        std::unique_ptr<ComparisonNode> node =
            ComparisonNode::create(std::move(*left), *op, modifier, options, std::move(*right), error);
        if (!node) {
            fail(rightPosition, error);
            return nullptr;
        }
        return node;
    }

    // Maps alternative spellings to one operator. Symbols that do not compare, such as && or '(',
    // and other words give nullopt; NOT is among them, so "a NOT IN b" is written "NOT a IN b".
    static std::optional<Operator> operatorFor(const Token &token)
    {
        if (token.type == TokenType::Symbol) {
            const QString &s = token.text;
            if (s == u"==" || s == u"=")
                return Operator::Equal;
            if (s == u"!=" || s == u"<>")
                return Operator::NotEqual;
            if (s == u"<")
                return Operator::Less;
            if (s == u"<=" || s == u"=<")
                return Operator::LessOrEqual;
            if (s == u">")
                return Operator::Greater;
            if (s == u">=" || s == u"=>")
                return Operator::GreaterOrEqual;
            return std::nullopt;
        }
        if (isWord(token, u"IN"))
            return Operator::In;
        if (isWord(token, u"BEGINSWITH"))
            return Operator::BeginsWith;
        if (isWord(token, u"ENDSWITH"))
            return Operator::EndsWith;
        if (isWord(token, u"CONTAINS"))
            return Operator::Contains;
        if (isWord(token, u"LIKE"))
            return Operator::Like;
        if (isWord(token, u"MATCHES"))
            return Operator::Matches;
        return std::nullopt;
    }

    bool parseOptions(Options &options)
    {
        take(); // "["
        // The lexer delivers the letters as one identifier, so [cd] is a single token between the
        // brackets, and [] fails because ']' is a symbol.
        const Token letters = peek();
        if (failed())
            return false;
        if (letters.type != TokenType::Identifier) {
            fail(letters.position, QStringLiteral("expected comparison options such as [cd]"));
            return false;
        }
        for (qsizetype i = 0; i < letters.text.size(); ++i) {
            const QChar letter = letters.text.at(i).toLower();
            if (letter == u'c') {
                options.caseInsensitive = true;
            } else if (letter == u'd') {
                options.diacriticInsensitive = true;
            } else {
                // Adding the index points at the letter itself: in "[cx]" the x is reported one
                // position after the c.
                fail(letters.position + i, QStringLiteral("unknown option '%1'").arg(letters.text.at(i)));
                return false;
            }
        }
        take();
        const Token &close = peek();
        if (failed())
            return false;
        if (!isSymbol(close, u"]")) {
            fail(close.position, QStringLiteral("expected ']'"));
            return false;
        }
        take();
        return true;
    }

    // --- values ---

    std::optional<Expression> parseExpression()
    {
        const Token token = peek();
        if (failed())
            return std::nullopt;
        switch (token.type) {
        case TokenType::Number:
            take();
            return Expression{token.number, std::nullopt};
        case TokenType::String:
            take();
            return Expression{token.text, std::nullopt};
        case TokenType::Placeholder:
            take();
            return argumentExpression(token);
        case TokenType::Identifier:
            if (isWord(token, u"YES") || isWord(token, u"TRUE")) {
                take();
                return Expression{true, std::nullopt};
            }
            if (isWord(token, u"NO") || isWord(token, u"FALSE")) {
                take();
                return Expression{false, std::nullopt};
            }
            if (isWord(token, u"NULL") || isWord(token, u"NIL")) {
                take();
                return Expression{QVariant(), std::nullopt};
            }
            if (isWord(token, u"SELF")) {
                take();
                // SELF is a key path without keys.
                return Expression{{}, KeyPath({})};
            }
            // A leading '@' is refused here because @count is accepted after at least one key.
            if (!reservedWords().contains(token.text, Qt::CaseInsensitive) && !token.text.startsWith(u'@'))
                return parseKeyPath();
            break;
        default:
            break;
        }
        fail(token.position, QStringLiteral("expected a value"));
        return std::nullopt;
    }

    // Collects keys separated by dots, starting with the identifier the caller has already
    // checked. "team.members.@count" gives three keys.
    std::optional<Expression> parseKeyPath()
    {
        QStringList keys{take().text};
        while (isSymbol(peek(), u".")) {
            take();
            const Token step = peek();
            if (failed())
                return std::nullopt;
            if (step.type != TokenType::Identifier) {
                fail(step.position, QStringLiteral("expected a key after '.'"));
                return std::nullopt;
            }
            if (step.text.startsWith(u'@') && step.text != u"@count") {
                fail(step.position, QStringLiteral("unknown key path operator '%1'").arg(step.text));
                return std::nullopt;
            }
            take();
            keys.append(step.text);
        }
        // A bad character after a key ends the loop like any other token that is not a dot, so the
        // error has to be checked before the path is returned.
        if (failed())
            return std::nullopt;
        return Expression{{}, KeyPath(keys)};
    }

    // Takes the next argument and converts it as the placeholder asks: %@ gives a constant, %K a
    // key path, d and f a number.
    std::optional<Expression> argumentExpression(const Token &token)
    {
        if (m_nextArgument >= m_arguments.size()) {
            fail(token.position, QStringLiteral("expected an argument for %%1").arg(token.text));
            return std::nullopt;
        }
        // Advancing here ties arguments to placeholders by position: in "%K == %@" the first
        // argument names the key and the second is the value.
        const QVariant &argument = m_arguments.at(m_nextArgument++);
        const QString &conversion = token.text;
        if (conversion == u"@")
            return Expression{constantFromArgument(argument), std::nullopt};
        if (conversion == u"K") {
            if (argument.metaType().id() == QMetaType::QString) {
                // Applies the rules of a written path to the text: "team.name" passes, while "",
                // "a..b" and "@sum" do not. split returns at least one element, so front() has
                // something to read.
                const QStringList keys = argument.toString().split(u'.');
                bool valid = true;
                for (const QString &key : keys) {
                    valid = valid && !key.isEmpty() && (!key.startsWith(u'@') || key == u"@count");
                }
                valid = valid && keys.front() != u"@count";
                if (valid)
                    return Expression{{}, KeyPath(keys)};
            }
            fail(token.position, QStringLiteral("expected a key path argument for %K"));
            return std::nullopt;
        }
        // Texts that look like numbers are not converted for d or f; the argument has to be of
        // kind Number already.
        if (valuecomparison::kindOf(argument) != valuecomparison::Kind::Number) {
            fail(token.position, QStringLiteral("expected a number argument for %%1").arg(conversion));
            return std::nullopt;
        }
        if (conversion == u"d")
            return Expression{argument.toLongLong(), std::nullopt};
        return Expression{argument.toDouble(), std::nullopt};
    }

    // Lists of any element type become QVariantLists, the one list form the evaluator reads.
    static QVariant constantFromArgument(const QVariant &argument)
    {
        if (argument.metaType().id() == QMetaType::QStringList) {
            QVariantList list;
            for (const QString &text : argument.toStringList())
                list.append(text);
            return list;
        }
        if (argument.metaType() == QMetaType::fromType<QList<KeyValueCoding *>>()) {
            QVariantList list;
            for (KeyValueCoding *object : argument.value<QList<KeyValueCoding *>>())
                list.append(KeyValueCoding::toVariant(object));
            return list;
        }
        return argument;
    }

    // References to the caller's objects, which must outlive the parser. parseFormat meets this by
    // running a temporary within one statement.
    const QString &m_format;
    const QVariantList &m_arguments;
    qsizetype m_pos = 0;
    // Index of the next unused argument, and so also the number consumed.
    qsizetype m_nextArgument = 0;
    Token m_peeked;
    bool m_hasPeeked = false;
    std::optional<QString> m_error;
};

} // namespace

Result<std::shared_ptr<const Node>> parseFormat(const QString &format, const QVariantList &arguments)
{
    return Parser(format, arguments).run();
}

} // namespace predicate
