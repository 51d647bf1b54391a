// The benchmarks' order statistics: a wrong interval would have a reader take
// noise for a change, or a change for noise.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bootstrapInterval, median, quantile } from '../../bench/median.mjs';

test('quantiles interpolate between the sorted values', () => {
  assert.equal(median([3, 1, 2]), 2);
  assert.equal(median([4, 1, 3, 2]), 2.5);
  assert.equal(quantile([10, 20, 30, 40, 50], 0.25), 20);
});

test('the interval of a difference of medians holds the true difference, and narrows with more samples', () => {
  // Evenly spread values, the second sample shifted by exactly 0.5.
  const sample = (n, shift) => Array.from({ length: n }, (_, i) => shift + ((i * 7919) % n) / n);
  const difference = (a, b) => median(a) - median(b);
  const [low, high] = bootstrapInterval(sample(200, 1), sample(200, 0.5), difference);
  assert.ok(low < 0.5 && 0.5 < high, `${low}–${high}`);
  const [fewLow, fewHigh] = bootstrapInterval(sample(20, 1), sample(20, 0.5), difference);
  assert.ok(fewHigh - fewLow > high - low, `${fewLow}–${fewHigh} against ${low}–${high}`);
});

test('one run prints the same interval each time it is computed', () => {
  const a = [1, 2, 3, 4, 5, 6, 7, 8];
  const b = [2, 3, 4, 5, 6, 7, 8, 9];
  const difference = (x, y) => median(x) - median(y);
  assert.deepEqual(bootstrapInterval(a, b, difference), bootstrapInterval(a, b, difference));
});

test('identical samples give an interval around zero', () => {
  const values = Array.from({ length: 100 }, (_, i) => i);
  const [low, high] = bootstrapInterval(values, values, (x, y) => median(x) - median(y));
  assert.ok(low <= 0 && 0 <= high && low < high, `${low}–${high}`);
});
