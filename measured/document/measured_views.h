// The measured view classes. Most only name their parent; the class part
// "text_view" registers the markup family's text view.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_table_view_define_class(ClassRequest* request);
Status measured_text_view_define_class(ClassRequest* request);
Status measured_tree_view_define_class(ClassRequest* request);
Status measured_by_view_define_class(ClassRequest* request);
Status measured_report_view_define_class(ClassRequest* request);
Status measured_batch_view_define_class(ClassRequest* request);
Status measured_null_view_define_class(ClassRequest* request);
Status measured_grseg_view_define_class(ClassRequest* request);
Status measured_rep_view_define_class(ClassRequest* request);
Status measured_freq_view_define_class(ClassRequest* request);
Status measured_print_view_define_class(ClassRequest* request);

}  // namespace qor::measured
