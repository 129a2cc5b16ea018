/*
 * Turns script values into text by their static type: ValueToText dispatches on the type's kind
 * and passes arrays, sets, records and objects to helpers that call it back for each element or
 * field with ADepth one higher. Plain style gives bare values, while Debug style quotes strings
 * and caps long arrays. FloatToText is the shared number format, using the current locale's
 * decimal point, and VariantToStr formats a Variant by its run-time tag rather than a static type.
 */
#include "engine/PasValueText.h"

#include "engine/PasExec.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Debug text lists at most this many array elements, then "..." and the real length.
constexpr size_t MaxDebugItems = 100;

QString Quoted(const QString &AText)
{
  return u'\'' + AText + u'\'';
}

// The instance an object or interface value refers to, or null.
const TInstance *InstanceOf(const TValue &AValue, const TPasType *AType)
{
  if (AType->Kind == TTypeKind::Interface) {
    // An interface value's R holds a TIntfObj whose Obj is the instance.
    auto *ref = AValue.R.As<TIntfObj>();
    return ref ? ref->Obj.As<TInstance>() : nullptr;
  }
  return AValue.R.As<TInstance>();
}

template <class TFieldDefs>
QString FieldsText(const TFieldDefs &ADefs, std::span<const TValue> AValues, TValueStyle AStyle,
                   int ADepth)
{
  QStringList items;
  // A variant-part field that aliases an earlier one is read from the slot they share; a value
  // span shorter than the definitions ends the list early.
  for (size_t i = 0; i < ADefs.size() && i < AValues.size(); ++i)
    items << ADefs[i].Name + QStringLiteral(": ") +
                 ValueToText(AValues[size_t(FieldSlot(ADefs, i))], ADefs[i].Type, AStyle, ADepth + 1);
  return u'(' + items.join(QStringLiteral("; ")) + u')';
}

QString ArrayText(const TValue &AValue, const TPasType *AType, TValueStyle AStyle, int ADepth)
{
  QStringList items;
  QString length;
  if (auto *a = AValue.R.As<TArrayObj>()) {
    // An array of 150 elements in Debug style lists 100, then "..." and " (length 150)"; a nil
    // array gives "[]".
    const size_t n = AStyle == TValueStyle::Debug ? std::min(a->Size(), MaxDebugItems) : a->Size();
    TValue item;
    for (size_t i = 0; i < n; ++i) {
      a->Get(i, item);
      items << ValueToText(item, AType->Elem, AStyle, ADepth + 1);
    }
    if (a->Size() > n) {
      items << QStringLiteral("...");
      length = QStringLiteral(" (length %1)").arg(a->Size());
    }
  }
  return u'[' + items.join(QStringLiteral(", ")) + u']' + length;
}

QString SetText(const TValue &AValue, const TPasType *AType)
{
  QStringList items;
  if (auto *set = AValue.R.As<TSetObj>())
    for (int i = 0; i < 256; ++i)
      if (set->Has(i)) {
        TValue e;
        // Char sets put a one-character string in S for each ordinal present; other element types
        // take the ordinal in I, so enumerations print their names.
        if (AType->Elem->Kind == TTypeKind::Char)
          e.S = QString(QChar(i));
        else
          e.I = i;
        items << ValueToText(e, AType->Elem);
      }
  return u'[' + items.join(QStringLiteral(", ")) + u']';
}

QString ObjectText(const TValue &AValue, const TPasType *AType, TValueStyle AStyle, int ADepth)
{
  const TInstance *inst = InstanceOf(AValue, AType);
  if (!inst)
    return QStringLiteral("nil");
  if (AStyle == TValueStyle::Plain)
    return inst->Class->Name;
  // Only the outermost object lists its fields; nested ones print as "(Name)", so objects that
  // refer to each other are not followed.
  if (ADepth > 0 || inst->Fields().empty())
    return u'(' + inst->Class->Name + u')';
  return inst->Class->Name + FieldsText(inst->Class->Fields, inst->Fields(), AStyle, ADepth);
}

} // namespace

QString FloatToText(double AValue, int ADigits)
{
  if (std::isnan(AValue))
    return QStringLiteral("NaN");
  if (std::isinf(AValue))
    return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  QString s = QString::number(AValue, 'g', ADigits);
  const int e = s.indexOf(u'e');
  if (e >= 0) {
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    const bool neg = exp.startsWith(u'-');
    if (exp.startsWith(u'+') || neg)
      exp.remove(0, 1);
    // Leading zeros of the exponent go, so "1.5e+20" becomes "1.5E20".
    while (exp.size() > 1 && exp.startsWith(u'0'))
      exp.remove(0, 1);
    s = mant + u'E' + (neg ? QStringLiteral("-") : QString()) + exp;
    // values from 1E-5 up stay in fixed notation, as the dialect's general format has it
    if (neg && exp == u"5") {
      // The decimals are the mantissa's digits plus 4: 1e-05 is redone as "0.00001" and 1.23e-05
      // as "0.0000123".
      const auto digits = std::count_if(mant.begin(), mant.end(), [](QChar C) { return C.isDigit(); });
      s = QString::number(AValue, 'f', int(digits) + 4);
    }
  }
  // The locale's decimal point replaces the dot, also inside an exponent form's mantissa.
  const QChar dp = QLocale().decimalPoint().at(0);
  if (dp != u'.')
    s.replace(u'.', dp);
  return s;
}

QString VariantToStr(const TValue &AValue)
{
  switch (AValue.K) {
  case TVK::Int: return QString::number(AValue.I);
  case TVK::Float: return FloatToText(AValue.F);
  case TVK::Bool: return AValue.I ? QStringLiteral("True") : QStringLiteral("False");
  case TVK::Str: return AValue.S;
  // An Obj value prints its class name, and an Empty variant falls to the default and gives an
  // empty string.
  case TVK::Obj: return AValue.R ? AValue.R.As<TInstance>()->Class->Name : QStringLiteral("nil");
  case TVK::Arr: return QStringLiteral("array");
  case TVK::Rec: return QStringLiteral("record");
  default: return QString();
  }
}

QString ValueToText(const TValue &AValue, const TPasType *AType, TValueStyle AStyle, int ADepth)
{
  if (!AType)
    return QString();
  const bool debug = AStyle == TValueStyle::Debug;
  switch (AType->Kind) {
  case TTypeKind::Int: return QString::number(AValue.I);
  case TTypeKind::Float: return FloatToText(AValue.F);
  case TTypeKind::Bool: return AValue.I ? QStringLiteral("True") : QStringLiteral("False");
  case TTypeKind::Str:
  case TTypeKind::Char: return debug ? Quoted(AValue.S) : AValue.S;
  case TTypeKind::Enum:
    // An ordinal outside the enumeration's names prints as a number.
    return AValue.I >= 0 && AValue.I < AType->EnumNames.size() ? AType->EnumNames[qsizetype(AValue.I)]
                                                               : QString::number(AValue.I);
  case TTypeKind::Variant: return debug && AValue.K == TVK::Str ? Quoted(AValue.S) : VariantToStr(AValue);
  case TTypeKind::Class:
  case TTypeKind::Interface: return ObjectText(AValue, AType, AStyle, ADepth);
  case TTypeKind::ClassRef:
    // A class reference keeps its TClassInfo pointer in I, and zero prints as nil.
    if (auto *c = reinterpret_cast<const TClassInfo *>(intptr_t(AValue.I)))
      return c->Name;
    return QStringLiteral("nil");
  case TTypeKind::Array:
  case TTypeKind::DynArray: return ArrayText(AValue, AType, AStyle, ADepth);
  case TTypeKind::Set: return SetText(AValue, AType);
  case TTypeKind::Record: {
    auto *r = AValue.R.As<TRecordObj>();
    return r ? FieldsText(AType->Fields, r->Fields, AStyle, ADepth) : QStringLiteral("()");
  }
  default: return QString();
  }
}
