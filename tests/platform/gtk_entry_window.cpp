// A GTK window with one text field, the typing tests' real target. Usage:
//   zarvo_gtk_entry TITLE [multiline]
// It prints the field's text to standard output when it gets SIGTERM or its
// window is closed. With ZARVO_ENTRY_LOG set, it also appends a line to that
// file at every change of the text: the monotonic time in nanoseconds, a
// tab, the whole text (so a test sees when a text arrived, and in which steps).

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/glib_owner.hpp"

namespace {

GtkTextBuffer* g_buffer = nullptr;
GtkEntry* g_entry = nullptr;

std::string current_text() {
  if (g_buffer == nullptr) return gtk_entry_get_text(g_entry);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(g_buffer, &start, &end);
  return zarvo::platform::GlibPtr<char>(gtk_text_buffer_get_text(g_buffer, &start, &end, FALSE)).get();
}

void log_change() {
  const char* path = std::getenv("ZARVO_ENTRY_LOG");
  if (path == nullptr) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  if (FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%lld\t%s\n", static_cast<long long>(std::chrono::nanoseconds(now).count()),
                 current_text().c_str());
    std::fclose(log);
  }
}

void print_and_quit() {
  std::fputs(current_text().c_str(), stdout);
  std::fflush(stdout);
  gtk_main_quit();
}

gboolean on_term(gpointer) {
  print_and_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* title = argc > 1 ? argv[1] : "zarvo-entry";
  const bool multiline = argc > 2 && std::strcmp(argv[2], "multiline") == 0;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
  if (multiline) {
    GtkWidget* view = gtk_text_view_new();
    g_buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    g_signal_connect(g_buffer, "changed", G_CALLBACK(+[](GtkTextBuffer*, gpointer) { log_change(); }), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
  } else {
    GtkWidget* entry = gtk_entry_new();
    g_entry = GTK_ENTRY(entry);
    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable*, gpointer) { log_change(); }), nullptr);
    gtk_container_add(GTK_CONTAINER(window), entry);
  }
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     print_and_quit();
                     return TRUE;
                   }),
                   nullptr);
  g_unix_signal_add(SIGTERM, on_term, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
