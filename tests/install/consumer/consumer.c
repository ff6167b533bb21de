/* A host of the installed library, built against the installed tree alone: parses a script
 * through the simple-calculation exports, lists its parameters, sets a value and reads it back.
 * Prints what it saw; exits 1 at the first answer that is not the expected one. */
#include <stdio.h>
#include <string.h>

#include <zentrel/zentrel.h>

/* Plays a plain C client from parse to free and turns its findings into an exit status. The handle
   made in main goes first to the listing, which consumes the parameter cursor, then to the set and
   read back, which find entries by name and do not depend on that cursor. Each check adds to a
   shared failure count instead of stopping, so one run reports every wrong answer before main
   returns. */
static int failures = 0;

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "consumer: wrong: %s\n", what);
        failures++;
    }
}

typedef struct Expected {
    const char* name;
    const char* record;
    const char* field;
    int32_t usage;
} Expected;

static void listParameters(int32_t handle) {
    /* In the order of binding: the operands of the right side first, the target last. The constant
       2 in the script gets no entry. */
    static const Expected expected[] = {
        {"{REC1}:{FLD}", "REC1", "FLD", ZENTREL_USAGE_INPUT},
        {"Y", "", "", ZENTREL_USAGE_INPUT},
        {"X", "", "", ZENTREL_USAGE_OUTPUT},
    };
    size_t count = sizeof expected / sizeof expected[0];
    /* Runs once more than there are entries, so that the last call can check the end answer. */
    for (size_t i = 0; i <= count; i++) {
        char name[ZENTREL_NAME_BUFFER_SIZE];
        char record[ZENTREL_RECORD_BUFFER_SIZE];
        char field[ZENTREL_FIELD_BUFFER_SIZE];
        int32_t length = -1, usage = -1;
        next_parameter2(handle, name, record, field, &length, &usage);
        if (i == count) {
            expect(length == 0 && name[0] == '\0', "the list ends after three parameters");
            break;
        }
        printf("parameter %s record \"%s\" field \"%s\" usage %d\n", name, record, field,
               (int)usage);
        expect(strcmp(name, expected[i].name) == 0 && strcmp(record, expected[i].record) == 0 &&
                   strcmp(field, expected[i].field) == 0 && usage == expected[i].usage &&
                   length == (int32_t)strlen(expected[i].name),
               expected[i].name);
    }
}

static void setAndGet(int32_t handle) {
    VARIANT value;
    /* Zeroing every byte also gives the type VT_EMPTY, which is 0, so no initialising function is
       needed. */
    memset(&value, 0, sizeof value);
    value.vt = VT_R8;
    value.dblVal = 2.5;
    expect(set_param_value(handle, "Y", value, -1, 0) == 0, "set_param_value answers 0");
    expect(set_param_value(handle, "NOT_THERE", value, -1, 0) == 1,
           "set_param_value answers 1 for an unknown name");

    VARIANT got;
    memset(&got, 0, sizeof got);
    /* Level starts at -5 because the expected answer is 0; a call that left it alone would be
       noticed. */
    int16_t status = 0, level = -5;
    expect(get_param_value(handle, "Y", &got, &status, &level) == 0, "get_param_value answers 0");
    printf("Y = %g (type %d, status %d, level %d)\n", got.dblVal, (int)got.vt, (int)status,
           (int)level);
    expect(got.vt == VT_R8 && got.dblVal == 2.5 && status == -1 && level == 0,
           "Y reads back as set");
}

int main(void) {
    int32_t handle = 0, position = -1, length = -1;
    char message[ZENTREL_MESSAGE_BUFFER_SIZE];
    parse_simple_calc("X = {REC1}:{FLD} * 2 + Y", &handle, &position, message, &length, NULL, 0);
    printf("handle %d\n", (int)handle);
    expect(handle > 0 && position == 0 && length == 0, "the script parses into a handle");
    /* Without a handle the later calls would only add follow-on failures to the one already
       counted. */
    if (handle > 0) {
        listParameters(handle);
        setAndGet(handle);
        free_simple_calc(handle);
    }
    if (failures != 0) return 1;
    printf("consumer: ok\n");
    return 0;
}
