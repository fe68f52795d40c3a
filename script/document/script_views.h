// The script view classes: dispatching views, their generic-document and tagset
// inner views, and the views with one behaviour of their own.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

// Here and below, the request is passed straight on to class_define and a failure comes back as
// its status, so callers must check the result.
Status script_text_view_define_class(ClassRequest* request);
Status script_tree_view_define_class(ClassRequest* request);
Status script_by_view_define_class(ClassRequest* request);
Status script_report_view_define_class(ClassRequest* request);
Status script_batch_view_define_class(ClassRequest* request);
Status script_gen_batch_view_define_class(ClassRequest* request);
Status script_xml_batch_view_define_class(ClassRequest* request);
Status script_grseg_view_define_class(ClassRequest* request);
Status script_gen_grseg_view_define_class(ClassRequest* request);
Status script_xml_grseg_view_define_class(ClassRequest* request);
// The function name says script, but the class is registered as DC.REP_VIEW.
Status script_rep_view_define_class(ClassRequest* request);
Status script_freq_view_define_class(ClassRequest* request);
// This and the next declaration are the pair that set their flags to 0 explicitly.
Status script_cfreq_view_define_class(ClassRequest* request);
Status script_tfreq_view_define_class(ClassRequest* request);
Status script_xml_freq_view_define_class(ClassRequest* request);
Status script_gen_freq_view_define_class(ClassRequest* request);
Status script_print_view_define_class(ClassRequest* request);
Status script_table_view_define_class(ClassRequest* request);
// Registers the inner view under its own name, which must stay different from that of the
// dispatching view declared above.
Status script_gen_table_view_define_class(ClassRequest* request);
Status script_xml_table_view_define_class(ClassRequest* request);
Status script_bi_report_view_define_class(ClassRequest* request);
// Registers in the family DC, unlike the BI report view before it.
Status script_bi_rolap_report_view_define_class(ClassRequest* request);

}  // namespace qor::script
