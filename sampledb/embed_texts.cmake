# Writes OUT, a C++ source holding the sample texts FLUID_DIR/fluid01.txt ..
# fluid13.txt as byte arrays, so that every character (TABs, backslashes,
# empty records) reaches the program as it stands in the file. A text not
# yet present becomes an empty one.
set(body "")
set(table "")
foreach(i RANGE 1 13)
  if(i LESS 10)
    set(nn "0${i}")
  else()
    set(nn "${i}")
  endif()
  set(path "${FLUID_DIR}/fluid${nn}.txt")
  set(hex "")
  if(EXISTS "${path}")
    file(READ "${path}" hex HEX)
  endif()
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char fluid${nn}[] = {\n${bytes}0x00};\n")
  string(APPEND table "    SampleTextData{fluid${nn}, ${size}},\n")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated from resources/sample_fluids by sampledb/embed_texts.cmake.\n"
  "#include \"sampledb/sample_texts.h\"\n\nnamespace varnok {\nnamespace {\n\n"
  "${body}\n}  // namespace\n\n"
  "const std::array<SampleTextData, 13> sample_text_data = {\n${table}};\n\n}  // namespace varnok\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
