# qor_add_grammar(TARGET GRAMMAR_FILE): generates the tables, descriptor
# template and builder of a grammar file with grammargen and compiles them
# into TARGET. The generated header is <name>_grammar.h, where <name> is the
# grammar file's name without its extension; a listing of the rules is left
# beside it as <name>.rules. Each target has its own output folder,
# <binary dir>/<target>_grammars, so several targets may use one grammar.
function(qor_add_grammar target grammar_file)
  get_filename_component(abs ${grammar_file} ABSOLUTE)
  get_filename_component(name ${grammar_file} NAME_WE)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_grammars)
  set(cpp ${out_dir}/${name}_grammar.cpp)
  set(header ${out_dir}/${name}_grammar.h)
  set(rules ${out_dir}/${name}.rules)
  add_custom_command(
    OUTPUT ${cpp} ${header} ${rules}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND grammargen ${abs} ${cpp} ${header} ${rules}
    DEPENDS grammargen ${abs}
    COMMENT "Generating the ${name} grammar"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
