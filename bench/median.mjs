// Order statistics for the benchmark figures.
export function quantile(values, q) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.ceil(at)] - sorted[low]) * (at - low);
}

export const median = (values) => quantile(values, 0.5);

// Median with the spread between the quartiles, as text.
export function spread(values, digits = 0) {
  const f = (v) => v.toFixed(digits);
  return `${f(median(values))} (IQR ${f(quantile(values, 0.25))}–${f(quantile(values, 0.75))}, n=${values.length})`;
}

// A percentile bootstrap interval for `statistic(a, b)` of two independent
// samples: each is drawn again with replacement `resamples` times. Seeded, so
// that one run's figures print the same interval when computed again.
export function bootstrapInterval(a, b, statistic, { resamples = 2000, level = 0.95, seed = 1 } = {}) {
  let state = seed >>> 0;
  const random = () => { // mulberry32
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const draw = (values) => values.map(() => values[Math.floor(random() * values.length)]);
  const estimates = [];
  for (let i = 0; i < resamples; i++) estimates.push(statistic(draw(a), draw(b)));
  return [quantile(estimates, (1 - level) / 2), quantile(estimates, (1 + level) / 2)];
}
