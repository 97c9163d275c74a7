#include "share/flrig_xml.h"

#include <xmlrpc-c/base.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace pelmo {

namespace {

constexpr std::string_view kRootElement = "<methodCall";

// An xmlrpc-c error context, cleaned up on every way out.
class Env {
 public:
  Env() { xmlrpc_env_init(&env_); }
  ~Env() { xmlrpc_env_clean(&env_); }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  xmlrpc_env* get() { return &env_; }
  bool failed() const { return env_.fault_occurred != 0; }

 private:
  xmlrpc_env env_;
};

struct ValueRelease {
  void operator()(xmlrpc_value* value) const { xmlrpc_DECREF(value); }
};
using ValuePtr = std::unique_ptr<xmlrpc_value, ValueRelease>;

struct MemBlockRelease {
  void operator()(xmlrpc_mem_block* block) const { XMLRPC_MEMBLOCK_FREE(char, block); }
};
using MemBlockPtr = std::unique_ptr<xmlrpc_mem_block, MemBlockRelease>;

struct CharRelease {
  void operator()(const char* text) const {
    free(const_cast<char*>(text));  // NOLINT(cppcoreguidelines-no-malloc): xmlrpc-c's malloc
  }
};
using CharPtr = std::unique_ptr<const char, CharRelease>;

// One parameter as flrig's methods see it; a type they never take is kOther.
FlrigValue ReadValue(Env& env, xmlrpc_value* value) {
  FlrigValue read;
  switch (xmlrpc_value_type(value)) {
    case XMLRPC_TYPE_INT: {
      int integer = 0;
      xmlrpc_read_int(env.get(), value, &integer);
      read = FlrigValue::Int(integer);
      break;
    }
    case XMLRPC_TYPE_DOUBLE: {
      double real = 0;
      xmlrpc_read_double(env.get(), value, &real);
      read = FlrigValue::Double(real);
      break;
    }
    case XMLRPC_TYPE_BOOL: {
      xmlrpc_bool flag = 0;
      xmlrpc_read_bool(env.get(), value, &flag);
      read.kind = FlrigValue::Kind::kBool;
      read.integer = flag != 0 ? 1 : 0;
      break;
    }
    case XMLRPC_TYPE_STRING: {
      size_t length = 0;
      const char* text = nullptr;
      xmlrpc_read_string_lp(env.get(), value, &length, &text);
      const CharPtr owned(text);
      if (!env.failed()) read = FlrigValue::String(std::string(text, length));
      break;
    }
    default:
      read.kind = FlrigValue::Kind::kOther;
      break;
  }
  return read;
}

ValuePtr BuildValue(Env& env, const FlrigValue& value) {
  switch (value.kind) {
    case FlrigValue::Kind::kInt:
      return ValuePtr(xmlrpc_int_new(env.get(), value.integer));
    case FlrigValue::Kind::kBool:
      return ValuePtr(xmlrpc_bool_new(env.get(), value.integer != 0 ? 1 : 0));
    case FlrigValue::Kind::kDouble:
      return ValuePtr(xmlrpc_double_new(env.get(), value.real));
    case FlrigValue::Kind::kArray: {
      ValuePtr array(xmlrpc_array_new(env.get()));
      for (const FlrigValue& item : value.items) {
        if (env.failed()) break;
        const ValuePtr built = BuildValue(env, item);
        if (built) xmlrpc_array_append_item(env.get(), array.get(), built.get());
      }
      return array;
    }
    case FlrigValue::Kind::kString:
    case FlrigValue::Kind::kOther:
      break;
  }
  return ValuePtr(xmlrpc_string_new_lp(env.get(), value.text.size(), value.text.data()));
}

// Hamlib's client reads the value after a type tag as the text, and so takes a typed empty
// string (<value><string></string></value>) for the text "/string": bandwidth pairs read as 0.
// flrig writes an empty string untyped, as XML-RPC allows (a value without a type is a string),
// and so does this. Text inside a string is escaped, so only an empty string writes the sequence.
std::string UntypedEmptyStrings(std::string xml) {
  constexpr std::string_view kTyped = "<value><string></string></value>";
  constexpr std::string_view kUntyped = "<value></value>";
  for (size_t at = xml.find(kTyped); at != std::string::npos; at = xml.find(kTyped, at)) {
    xml.replace(at, kTyped.size(), kUntyped);
    at += kUntyped.size();
  }
  return xml;
}

std::string Contents(xmlrpc_mem_block* block) {
  return UntypedEmptyStrings(
      {XMLRPC_MEMBLOCK_CONTENTS(char, block), XMLRPC_MEMBLOCK_SIZE(char, block)});
}

}  // namespace

std::optional<FlrigCall> ParseFlrigCall(std::string_view body) {
  // Hamlib's client puts a processing instruction of its own in the prolog,
  // <?clientid="hamlib(N)"?>, that no XML parser takes (its target runs into the '='); flrig
  // passes over the prolog, and so does this: the call is read from its root element on, which
  // is a whole document by itself.
  const size_t root = body.find(kRootElement);
  if (root != std::string_view::npos) body.remove_prefix(root);
  Env env;
  const char* method = nullptr;
  xmlrpc_value* params = nullptr;
  xmlrpc_parse_call(env.get(), body.data(), body.size(), &method, &params);
  if (env.failed()) return std::nullopt;
  const CharPtr owned_method(method);
  const ValuePtr owned_params(params);
  FlrigCall call;
  call.method = method;
  const int count = xmlrpc_array_size(env.get(), params);
  for (int i = 0; i < count && !env.failed(); ++i) {
    xmlrpc_value* item = nullptr;
    xmlrpc_array_read_item(env.get(), params, static_cast<unsigned int>(i), &item);
    if (env.failed()) break;
    const ValuePtr owned_item(item);
    call.params.push_back(ReadValue(env, item));
  }
  if (env.failed()) return std::nullopt;
  return call;
}

std::string FlrigResponseXml(const FlrigAnswer& answer) {
  Env env;
  const MemBlockPtr output(XMLRPC_MEMBLOCK_NEW(char, env.get(), 0));
  if (env.failed()) return {};
  if (answer.value) {
    const ValuePtr value = BuildValue(env, *answer.value);
    if (!env.failed()) xmlrpc_serialize_response(env.get(), output.get(), value.get());
  } else {
    Env fault;
    xmlrpc_env_set_fault(fault.get(), answer.fault_code, answer.fault_string.c_str());
    xmlrpc_serialize_fault(env.get(), output.get(), fault.get());
  }
  if (env.failed()) return {};
  return Contents(output.get());
}

}  // namespace pelmo
