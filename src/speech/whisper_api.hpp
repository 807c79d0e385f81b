/*
 * Gives the speech code the types and functions it needs to load a model, run it over samples and
 * read the result. A context is loaded first, a state is made from it, a run fills the state, and
 * the segments are read from the state before it is freed. Voice activity has its own context,
 * whose probabilities can be turned into segments. Parameter structs travel by value: a caller
 * fetches the defaults, changes single fields and passes the whole struct on.
 */
#pragma once
// Our own declarations of the C interface of the prebuilt whisper.cpp 1.8.3
// and ggml 0.9.6 libraries (no headers ship with them). Only what the program
// calls is declared; the layouts are checked against the library's defaults
// by a test, so a wrong offset shows up there and not as a silent misread.

#include <cstddef>
#include <cstdint>

extern "C" {

// These types stay incomplete because they are only handled through pointers; the library
// allocates them and frees them with its own functions.
struct whisper_context;
struct whisper_state;
struct whisper_vad_context;
struct whisper_vad_segments;
struct ggml_backend_reg;

using whisper_token = std::int32_t;

// The fixed underlying type gives the callback's first argument the size of an int.
enum ggml_log_level : int {
  GGML_LOG_LEVEL_NONE = 0,
  GGML_LOG_LEVEL_DEBUG = 1,
  GGML_LOG_LEVEL_INFO = 2,
  GGML_LOG_LEVEL_WARN = 3,
  GGML_LOG_LEVEL_ERROR = 4,
  // Continues the previous message, so it carries no severity of its own.
  GGML_LOG_LEVEL_CONT = 5,
};
using ggml_log_callback = void (*)(ggml_log_level level, const char* text, void* user_data);

struct whisper_ahead {
  int n_text_layer;
  int n_head;
};

// Pointer and count only: the array of heads stays with whoever filled it in.
struct whisper_aheads {
  std::size_t n_heads;
  const whisper_ahead* heads;
};

// Passed by value, so the order and width of the fields are part of the binary interface. With
// 64-bit pointers the two flags take bytes 0 and 1, gpu_device starts at 4, dtw_aheads at 24 and
// dtw_mem_size at 40, 48 bytes in all.
struct whisper_context_params {
  bool use_gpu;
  bool flash_attn;
  int gpu_device;
  bool dtw_token_timestamps;
  int dtw_aheads_preset;
  int dtw_n_top;
  whisper_aheads dtw_aheads;
  std::size_t dtw_mem_size;
};

// Six four-byte fields fill 24 bytes, so the 64-bit times need no padding before them; vlen starts
// at 48 and the struct is padded to 56.
struct whisper_token_data {
  whisper_token id;
  whisper_token tid;
  float p;
  float plog;
  float pt;
  float ptsum;
  // Token times count in hundredths of a second and are meaningful only when token timestamps were
  // computed.
  std::int64_t t0;
  std::int64_t t1;
  std::int64_t t_dtw;
  float vlen;
};

struct whisper_vad_params {
  float threshold;
  int min_speech_duration_ms;
  int min_silence_duration_ms;
  float max_speech_duration_s;
  int speech_pad_ms;
  float samples_overlap;
};

struct whisper_vad_context_params {
  int n_threads;
  bool use_gpu;
  int gpu_device;
};

enum whisper_sampling_strategy : int {
  WHISPER_SAMPLING_GREEDY = 0,
  WHISPER_SAMPLING_BEAM_SEARCH = 1,
};

using whisper_new_segment_callback = void (*)(whisper_context*, whisper_state*, int n_new, void* user_data);
using whisper_progress_callback = void (*)(whisper_context*, whisper_state*, int progress, void* user_data);
using whisper_encoder_begin_callback = bool (*)(whisper_context*, whisper_state*, void* user_data);
using ggml_abort_callback = bool (*)(void* data);
using whisper_logits_filter_callback = void (*)(whisper_context*, whisper_state*, const whisper_token_data* tokens,
                                                int n_tokens, float* logits, void* user_data);

// The largest struct passed by value: a field added, dropped or moved here shifts everything
// behind it. The first five fields take 20 bytes, the nine flags bytes 20 to 28, and thold_pt
// follows at 32 after three bytes of padding.
struct whisper_full_params {
  whisper_sampling_strategy strategy;
  int n_threads;
  int n_max_text_ctx;
  int offset_ms;
  int duration_ms;

  bool translate;
  bool no_context;
  bool no_timestamps;
  bool single_segment;
  bool print_special;
  bool print_progress;
  bool print_realtime;
  bool print_timestamps;
  bool token_timestamps;

  float thold_pt;
  float thold_ptsum;
  int max_len;
  bool split_on_word;
  int max_tokens;
  bool debug_mode;
  int audio_ctx;
  bool tdrz_enable;

  // The text and token pointers are borrowed, so what they point to must live until the run
  // returns.
  const char* suppress_regex;
  const char* initial_prompt;
  bool carry_initial_prompt;
  const whisper_token* prompt_tokens;
  int prompt_n_tokens;

  const char* language;
  bool detect_language;
  bool suppress_blank;
  bool suppress_nst;

  float temperature;
  float max_initial_ts;
  float length_penalty;
  float temperature_inc;
  float entropy_thold;
  float logprob_thold;
  float no_speech_thold;

  // Both strategy blocks are present whichever strategy is chosen, since this is no union.
  struct {
    int best_of;
  } greedy;
  struct {
    int beam_size;
    float patience;
  } beam_search;

  whisper_new_segment_callback new_segment_callback;
  void* new_segment_callback_user_data;
  whisper_progress_callback progress_callback;
  void* progress_callback_user_data;
  // Returning false here stops the run before encoding, whereas abort_callback stops it by
  // returning true.
  whisper_encoder_begin_callback encoder_begin_callback;
  void* encoder_begin_callback_user_data;
  ggml_abort_callback abort_callback;
  void* abort_callback_user_data;
  whisper_logits_filter_callback logits_filter_callback;
  void* logits_filter_callback_user_data;

  const void* grammar_rules;
  std::size_t n_grammar_rules;
  std::size_t i_start_rule;
  float grammar_penalty;

  bool vad;
  const char* vad_model_path;
  whisper_vad_params vad_params;
};

const char* whisper_version();
const char* whisper_print_system_info();
void whisper_log_set(ggml_log_callback callback, void* user_data);

whisper_context_params whisper_context_default_params();
// Gives null on failure. No decoding state is made, so whisper_init_state must follow before a run
// with a state.
whisper_context* whisper_init_from_file_with_params_no_state(const char* path, whisper_context_params params);
whisper_state* whisper_init_state(whisper_context* context);
void whisper_free_state(whisper_state* state);
void whisper_free(whisper_context* context);
int whisper_is_multilingual(whisper_context* context);

whisper_full_params whisper_full_default_params(whisper_sampling_strategy strategy);
// Zero means success. The samples are mono floats at 16 kHz.
int whisper_full_with_state(whisper_context* context, whisper_state* state, whisper_full_params params,
                            const float* samples, int n_samples);
int whisper_full_n_segments_from_state(whisper_state* state);
// The text belongs to the state, so copy it before the next run or before the state is freed.
const char* whisper_full_get_segment_text_from_state(whisper_state* state, int i_segment);
float whisper_full_get_segment_no_speech_prob_from_state(whisper_state* state, int i_segment);
int whisper_full_n_tokens_from_state(whisper_state* state, int i_segment);
int whisper_full_lang_id_from_state(whisper_state* state);
const char* whisper_lang_str(int id);
// Gives -1 for an unknown language.
int whisper_lang_id(const char* lang);

whisper_vad_params whisper_vad_default_params();
whisper_vad_context_params whisper_vad_default_context_params();
whisper_vad_context* whisper_vad_init_from_file_with_params(const char* path, whisper_vad_context_params params);
bool whisper_vad_detect_speech(whisper_vad_context* context, const float* samples, int n_samples);
int whisper_vad_n_probs(whisper_vad_context* context);
// Points into the context and holds whisper_vad_n_probs values; it must not be freed by the
// caller.
float* whisper_vad_probs(whisper_vad_context* context);
whisper_vad_segments* whisper_vad_segments_from_probs(whisper_vad_context* context, whisper_vad_params params);
whisper_vad_segments* whisper_vad_segments_from_samples(whisper_vad_context* context, whisper_vad_params params,
                                                        const float* samples, int n_samples);
int whisper_vad_segments_n_segments(whisper_vad_segments* segments);
// Start and end are in centiseconds: 150 means 1.5 s.
float whisper_vad_segments_get_segment_t0(whisper_vad_segments* segments, int i_segment);
float whisper_vad_segments_get_segment_t1(whisper_vad_segments* segments, int i_segment);
void whisper_vad_free_segments(whisper_vad_segments* segments);
void whisper_vad_free(whisper_vad_context* context);

void ggml_log_set(ggml_log_callback callback, void* user_data);
void ggml_backend_load_all_from_path(const char* dir_path);
ggml_backend_reg* ggml_backend_load(const char* path);
std::size_t ggml_backend_dev_count();
std::size_t ggml_backend_reg_dev_count(ggml_backend_reg* reg);

}  // extern "C"
