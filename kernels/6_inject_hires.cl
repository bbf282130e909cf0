
/* Carries this step's low-resolution deposits onto the fine dye by a gather:
   a normalised Gaussian over the 5 x 5 low cells around each fine cell, so the
   emission arrives smooth and no work-item writes another's cell. */
__kernel void zarnet_inject_hires(__global const float4* emit_buf, __global float4* dyeHi, int dyeN)
{
    int hx = get_global_id(0);
    int hy = get_global_id(1);
    if (hx >= dyeN || hy >= dyeN) return;
    int hScale = dyeN / N_GRID;
    /* A fine grid coarser than the low one has no cells to gather into. */
    if (hScale < 1) return;

    float lxf = ((float)hx + 0.5f) / (float)hScale - 0.5f;
    float lyf = ((float)hy + 0.5f) / (float)hScale - 0.5f;
    int lxi = (int)floor(lxf);
    int lyi = (int)floor(lyf);

    /* The Gaussian is separable: exp(-(dx^2 + dy^2)) = exp(-dx^2) exp(-dy^2),
       so five exponentials per axis serve all 25 taps. */
    float wx[5];
    float wy[5];
    for (int i = 0; i < 5; ++i) {
        float ddx = (float)(lxi - 2 + i) - lxf;
        float ddy = (float)(lyi - 2 + i) - lyf;
        wx[i] = exp(-ddx * ddx);
        wy[i] = exp(-ddy * ddy);
    }

    float4 total = (float4)(0.0f);
    float wSum = 0.0f;
    for (int j = 0; j < 5; ++j) {
        int ly = lyi - 2 + j;
        if (ly < 0 || ly >= N_GRID) continue;
        for (int i = 0; i < 5; ++i) {
            int lx = lxi - 2 + i;
            if (lx < 0 || lx >= N_GRID) continue;
            float w = wx[i] * wy[j];
            total = total + emit_buf[ly * N_GRID + lx] * w;
            wSum = wSum + w;
        }
    }
    if (wSum > 0.001f) total = total / wSum;
    if (total.w < 0.0001f) return;

    int hIdx = hy * dyeN + hx;
    dyeHi[hIdx] = blendDeposit(dyeHi[hIdx], total);
}
