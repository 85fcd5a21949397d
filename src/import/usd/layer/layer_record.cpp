/*
 * Implements Spec's field access: lookup by name without building a string, writes that reuse an
 * existing key, and typed getters that fall back to defaults when a field is absent or holds
 * another type.
 */
#include "import/usd/layer/layer_record.h"

#include "import/usd/layer/field_names.h"

namespace orvanel::import::usd {

const Value* Spec::field(std::string_view name) const {
  // The std::less<> comparator lets a string_view look up a std::string key directly.
  const auto found = fields.find(name);
  return found != fields.end() ? &found->second : nullptr;
}

void Spec::setField(std::string_view name, Value value) {
  // Searching first means a std::string is built only when the name is new.
  const auto found = fields.find(name);
  if (found != fields.end()) {
    found->second = std::move(value);
  } else {
    fields.emplace(std::string(name), std::move(value));
  }
}

Specifier Spec::specifier() const {
  const Specifier* value = fieldAs<Specifier>(fields::kSpecifier);
  // A missing or wrongly typed field reads as Over.
  return value != nullptr ? *value : Specifier::Over;
}

std::string_view Spec::typeName() const {
  const Token* value = fieldAs<Token>(fields::kTypeName);
  return value != nullptr ? std::string_view(value->text) : std::string_view();
}

std::vector<std::string> Spec::tokenList(std::string_view name) const {
  std::vector<std::string> result;
  if (const auto* tokens = fieldAs<std::vector<Token>>(name)) {
    result.reserve(tokens->size());
    for (const Token& token : *tokens) {
      result.push_back(token.text);
    }
  }
  return result;
}

void Spec::appendToTokenList(std::string_view name, std::string_view item) {
  const auto found = fields.find(name);
  // A field of another type is replaced by a one-item list, and its old value is lost.
  if (found == fields.end() || !found->second.is<std::vector<Token>>()) {
    setField(name, std::vector<Token>{Token{std::string(item)}});
    return;
  }
  // getIf cannot return null here, because the is check above passed.
  found->second.getIf<std::vector<Token>>()->push_back(Token{std::string(item)});
}

Variability Spec::variability() const {
  const Variability* value = fieldAs<Variability>(fields::kVariability);
  return value != nullptr ? *value : Variability::Varying;
}

bool Spec::isCustom() const {
  const bool* value = fieldAs<bool>(fields::kCustom);
  return value != nullptr && *value;
}

}  // namespace orvanel::import::usd
