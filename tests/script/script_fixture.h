// A fresh script context per test, with helpers that evaluate an expression
// and read its value straight off the engine, so that the checks do not go
// through the code under test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "script/script_engine.h"

struct script_test : ::testing::Test {
    script_context* context = nullptr;

    void SetUp() override
    {
        context = script_context_create();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        if (context && context->heap) {
            EXPECT_EQ(duk_get_top(context->heap), 0) << "value stack left unbalanced";
        }
        script_context_destroy(context);
    }

    // The number an expression evaluates to (NaN when it throws).
    double number(const char* expression)
    {
        duk_context* ctx = context->heap;
        double value = NAN;
        if (duk_peval_string(ctx, expression) == 0) value = duk_get_number_default(ctx, -1, NAN);
        duk_pop(ctx);
        return value;
    }
    std::string text(const char* expression)
    {
        duk_context* ctx = context->heap;
        std::string value = "<threw>";
        if (duk_peval_string(ctx, expression) == 0) value = duk_safe_to_string(ctx, -1);
        duk_pop(ctx);
        return value;
    }
};
