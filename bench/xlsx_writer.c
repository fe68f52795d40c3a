/* The spreadsheet bench's reference writer: the same cells as
 * `qor run --dest spreadsheet` makes of a CSV file (a bold header row, then
 * the data rows; a column whose every field is a number of the same decimals
 * holds numbers in format "0" or "0.00...", any other field is a string;
 * empty fields make no cell), written by libxlsxwriter in constant-memory
 * mode. Usage: xlsx_writer DATA.csv OUT.xlsx [DATE]: with DATE, the first
 * column is a by-variable: a sheet per by-group named after its by-line
 * ("NAME=value"), the by-line, the header row and the group's rows without
 * the by-column, the date on the left of the sheet's header and the page
 * number on the right, the sheets' first page numbers 1, 2, ... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

#define MAX_COLUMNS 64

/* One record of the file: its fields, in one reused buffer. */
static int read_record(FILE* f, char** buffer, size_t* capacity, char** fields, int* count) {
  size_t n = 0;
  int quoted = 0, c, any = 0;
  *count = 0;
  fields[0] = NULL;
  size_t starts[MAX_COLUMNS];
  starts[0] = 0;
  while ((c = fgetc(f)) != EOF) {
    any = 1;
    if (n + 2 > *capacity) {
      *capacity = *capacity * 2 + 64;
      *buffer = realloc(*buffer, *capacity);
    }
    if (quoted) {
      if (c == '"') {
        int d = fgetc(f);
        if (d == '"') {
          (*buffer)[n++] = '"';
        } else {
          quoted = 0;
          if (d != EOF) ungetc(d, f);
        }
      } else {
        (*buffer)[n++] = (char)c;
      }
    } else if (c == '"') {
      quoted = 1;
    } else if (c == ',' && *count + 1 < MAX_COLUMNS) {
      (*buffer)[n++] = 0;
      starts[++*count] = n;
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      (*buffer)[n++] = (char)c;
    }
  }
  if (!any) return 0;
  (*buffer)[n] = 0;
  ++*count;
  for (int i = 0; i < *count; ++i) fields[i] = *buffer + starts[i];
  return 1;
}

/* Decimals of a plain decimal number, or -1. */
static int decimals_of(const char* s) {
  const char* p = s;
  if (*p == '-') ++p;
  int digits = 0, after = -1;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      ++digits;
      if (after >= 0) ++after;
    } else if (*p == '.' && after < 0) {
      after = 0;
    } else {
      return -1;
    }
  }
  if (digits == 0 || digits > 15 || after == 0) return -1;
  return after < 0 ? 0 : after;
}

/* The by-group mode: the header row's names kept, a sheet per value of the
 * first column. */
static int by_groups(lxw_workbook* book, lxw_format* bold, lxw_format** formats, const int* numeric,
                     int columns, FILE* f, char** fields, int count, char** buffer,
                     size_t* capacity, const char* date) {
  char names[MAX_COLUMNS][64];
  for (int i = 0; i < count && i < MAX_COLUMNS; ++i)
    snprintf(names[i], sizeof names[i], "%s", fields[i]);
  char value[256] = "", label[320], header[320];
  snprintf(header, sizeof header, "&L%s&R&P", date);
  lxw_worksheet* sheet = NULL;
  lxw_row_t row = 0;
  int pages = 0;
  while (read_record(f, buffer, capacity, fields, &count)) {
    if (sheet == NULL || strcmp(value, fields[0]) != 0) {
      snprintf(value, sizeof value, "%s", fields[0]);
      snprintf(label, sizeof label, "%s=%s", names[0], value);
      char name[32];
      snprintf(name, sizeof name, "%.31s", label);
      sheet = workbook_add_worksheet(book, name);
      worksheet_set_header(sheet, header);
      worksheet_set_portrait(sheet); /* writes the page set-up */
      worksheet_set_start_page(sheet, (uint16_t)++pages);
      worksheet_write_string(sheet, 0, 0, label, NULL);
      for (int i = 1; i < columns; ++i) {
        worksheet_write_string(sheet, 1, (lxw_col_t)(i - 1), names[i], bold);
      }
      row = 2;
    }
    for (int i = 1; i < count && i < columns; ++i) {
      if (fields[i][0] == 0) continue;
      if (numeric[i]) {
        worksheet_write_number(sheet, row, (lxw_col_t)(i - 1), strtod(fields[i], NULL), formats[i]);
      } else {
        worksheet_write_string(sheet, row, (lxw_col_t)(i - 1), fields[i], NULL);
      }
    }
    ++row;
  }
  fclose(f);
  free(*buffer);
  return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: xlsx_writer DATA.csv OUT.xlsx [DATE]\n");
    return 2;
  }
  const char* date = argc == 4 ? argv[3] : NULL;
  FILE* f = fopen(argv[1], "rb");
  if (f == NULL) return 1;
  char* buffer = NULL;
  size_t capacity = 0;
  char* fields[MAX_COLUMNS];
  int count = 0, columns = 0;
  /* First pass: which columns hold numbers, and their decimals. */
  int decimals[MAX_COLUMNS], numeric[MAX_COLUMNS], present[MAX_COLUMNS];
  if (!read_record(f, &buffer, &capacity, fields, &columns)) return 1;
  for (int i = 0; i < columns; ++i) decimals[i] = -2, numeric[i] = 1, present[i] = 0;
  while (read_record(f, &buffer, &capacity, fields, &count)) {
    for (int i = 0; i < count && i < columns; ++i) {
      if (fields[i][0] == 0) continue;
      present[i] = 1;
      const int d = decimals_of(fields[i]);
      if (d < 0 || (decimals[i] != -2 && decimals[i] != d)) numeric[i] = 0;
      decimals[i] = d;
    }
  }
  rewind(f);
  lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
  lxw_workbook* book = workbook_new_opt(argv[2], &options);
  lxw_worksheet* sheet = date == NULL ? workbook_add_worksheet(book, "Print") : NULL;
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* formats[MAX_COLUMNS] = {0};
  for (int i = 0; i < columns; ++i) {
    numeric[i] = numeric[i] && present[i];
    if (!numeric[i]) continue;
    char code[32] = "0";
    if (decimals[i] > 0) {
      code[1] = '.';
      memset(code + 2, '0', (size_t)decimals[i]);
      code[2 + decimals[i]] = 0;
    }
    formats[i] = workbook_add_format(book);
    format_set_num_format(formats[i], code);
  }
  read_record(f, &buffer, &capacity, fields, &count);
  if (date != NULL)
    return by_groups(book, bold, formats, numeric, columns, f, fields, count, &buffer, &capacity,
                     date);
  for (int i = 0; i < count; ++i) worksheet_write_string(sheet, 0, (lxw_col_t)i, fields[i], bold);
  lxw_row_t row = 1;
  while (read_record(f, &buffer, &capacity, fields, &count)) {
    for (int i = 0; i < count && i < columns; ++i) {
      if (fields[i][0] == 0) continue;
      if (numeric[i]) {
        worksheet_write_number(sheet, row, (lxw_col_t)i, strtod(fields[i], NULL), formats[i]);
      } else {
        worksheet_write_string(sheet, row, (lxw_col_t)i, fields[i], NULL);
      }
    }
    ++row;
  }
  fclose(f);
  free(buffer);
  return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
