/*
 * Holds the message texts of every compile stage as string_view constants. Each Cyrillic literal
 * is turned into code page 1251 bytes by the _cp1251 suffix when the program is compiled, so
 * messages share one encoding with the profiles. Patterns containing %s, %d or %u are expanded by
 * FormatText, which is declared at the end.
 */
#pragma once
// The compiler's message texts, held as code page 1251 like the profiles they
// describe. %s, %d and %u are filled in order by FormatText.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "compiler/Cp1251.h"

namespace texts {

// Driver.
inline constexpr std::string_view kSeparator =
    "--------------------------------- запуск ---------------------------------"_cp1251;
// The stage names stay plain ASCII; verbose runs print them between the separator and the file
// names.
inline constexpr std::string_view kStageStringToTags = "cmpl_StringToTags";
inline constexpr std::string_view kStageCompile = "cmpl_Compile";
inline constexpr std::string_view kSaveFirst = "Компиляция невозможна. Сохраните профиль."_cp1251;
inline constexpr std::string_view kOutputFailed = "Ошибка! Не удалось создать выходной файл."_cp1251;
// %s takes the output file name and %u its size. The command-line tests expect 'dev.evc' and 5
// bytes for a 13-byte file, so the size leaves out the leading "unknown" text and its zero byte.
inline constexpr std::string_view kCompiled =
    "Скомпилированный файл профиля: '%s', размер %u байт."_cp1251;

// Structural checks.
inline constexpr std::string_view kUnclosedQuote = "Ошибка: отсутствует закрывающая кавычка."_cp1251;
inline constexpr std::string_view kUnknownCharacter = "Ошибка: неизвестный символ"_cp1251;
inline constexpr std::string_view kUnpairedBrace = "Ошибка: отсутствует парная скобка."_cp1251;
inline constexpr std::string_view kBadMacroName =
    "Ошибка: неверное имя при определении макроса."_cp1251;
inline constexpr std::string_view kBadReferenceName =
    "Ошибка: неверное имя в объявлении ссылки."_cp1251;
inline constexpr std::string_view kReferenceInMacro =
    "Ошибка: объявление ссылок в определении макросов запрещено."_cp1251;
inline constexpr std::string_view kIncludeInMacro =
    "Ошибка: не допускается переопределение директивы #F."_cp1251;
inline constexpr std::string_view kGroupInMacro =
    "Ошибка: не допускается переопределение директивы ##G."_cp1251;

// Macros, references, includes and groups.
inline constexpr std::string_view kErrorPrefix = "Ошибка: "_cp1251;
inline constexpr std::string_view kRecursionSuffix = ": рекурсивное переопределение макросов."_cp1251;
inline constexpr std::string_view kUndefinedName =
    "Ошибка: '%s': макрос или ссылка не определена."_cp1251;
inline constexpr std::string_view kNameOnlyInIncludingFile =
    "Ошибка: '%s': макрос или ссылка определена только во включающем файле и здесь не видна."_cp1251;
inline constexpr std::string_view kGroupNameExpected =
    "Ошибка: ожидается имя группы в кавычках."_cp1251;
inline constexpr std::string_view kFileNameExpected =
    "Ошибка: ожидается имя файла в кавычках."_cp1251;
// The %s receives the name as written in the profile, quotes included: the tests expect "нет.ev"
// inside double quotes.
inline constexpr std::string_view kCannotOpen = "Ошибка: не удалось открыть файл %s."_cp1251;
inline constexpr std::string_view kIncludeCycle = "Ошибка: циклическое включение файла %s."_cp1251;
inline constexpr std::string_view kIncludesTooLarge =
    "Ошибка: превышен допустимый объём компиляции при включении файла %s."_cp1251;
inline constexpr std::string_view kExpansionTooLarge =
    "Ошибка: '%s': превышен допустимый объём подстановки макросов."_cp1251;

// Code generation.
inline constexpr std::string_view kInternalError =
    "Ошибка: внутренняя ошибка компилятора. Просьба сообщить разработчикам."_cp1251;
inline constexpr std::string_view kUnfinishedDirective =
    "Ошибка: '%s': незавершённая директива."_cp1251;
inline constexpr std::string_view kUnknownDirective = "Ошибка: '%s': неизвестная директива."_cp1251;
inline constexpr std::string_view kConditionMisuse =
    "Ошибка: '%s': неверное использование оператора условия."_cp1251;
inline constexpr std::string_view kNumberExpected = "Ошибка: ожидается числовой параметр."_cp1251;
inline constexpr std::string_view kStringExpected = "Ошибка: ожидается строковой параметр."_cp1251;
// The two %d are the lower bound and then the upper bound.
inline constexpr std::string_view kOutOfRange =
    "Ошибка: числовой параметр вне допустимого диапазона (%d - %d)."_cp1251;
inline constexpr std::string_view kEventRedefined =
    "Предупреждение: '%s': множественное переопределение события."_cp1251;
inline constexpr std::string_view kBadOperator = "Ошибка: '%s': недопустимый оператор."_cp1251;
inline constexpr std::string_view kCodeTooLarge = "Ошибка: размер кода превышает %u байт."_cp1251;
// Reported as a warning: a profile with a 21-byte title still compiles.
inline constexpr std::string_view kTitleTooLong =
    "Предупреждение: название профиля длиннее 20 байт, программатор не сможет его выделить."_cp1251;
inline constexpr std::string_view kLabelDiscarded =
    "Ошибка: '%s': метка осталась в коде, отброшенном директивой ##V."_cp1251;

}  // namespace texts

// Fills the %s, %d and %u of pattern, in order, with args.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);
